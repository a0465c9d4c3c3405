/*
 * A growable array of DWORDs held in one block from realloc, with m_nSize elements in use out of
 * m_nMaxSize allocated. SetSize is the only place that allocates. Add and InsertAt grow the array
 * through it and rely on it to zero-fill new slots. RemoveAt shifts elements down and never
 * shrinks the block. Indexed access checks bounds: GetAt yields 0 and SetAt does nothing out of
 * range, while ElementAt throws a memory exception.
 */
#include <afx.h>
#include <stdlib.h>

IMPLEMENT_DYNAMIC(CDWordArray, CObject)

CDWordArray::CDWordArray() : m_pData(NULL), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}

CDWordArray::~CDWordArray() { free(m_pData); }

void CDWordArray::SetSize(int nNewSize, int nGrowBy)
{
    if (nNewSize < 0)
        nNewSize = 0;
    if (nGrowBy >= 0)
        m_nGrowBy = nGrowBy;
    if (nNewSize > m_nMaxSize)
    {
        int nGrow = m_nGrowBy;
        // With no grow step set, the step is an eighth of the current size, clamped to 4..1024:
        // size 100 gives 12, size 10 gives 4, size 20000 gives 1024.
        if (nGrow == 0)
            nGrow = m_nSize / 8 < 4 ? 4 : (m_nSize / 8 > 1024 ? 1024 : m_nSize / 8);
        // The block grows by at least one step, or straight to nNewSize if that is larger: max 16,
        // step 4 and new size 18 give 20, while new size 40 gives 40.
        int nNewMax = nNewSize < m_nMaxSize + nGrow ? m_nMaxSize + nGrow : nNewSize;
        // realloc keeps the old contents; if it fails, the old block and sizes are left untouched
        // when the exception is thrown.
        DWORD* p = (DWORD*)realloc(m_pData, nNewMax * sizeof(DWORD));
        if (p == NULL)
            AfxThrowMemoryException();
        m_pData = p;
        m_nMaxSize = nNewMax;
    }
    // Only slots past the old size are cleared; shrinking keeps the block and leaves the old
    // values beyond the new size.
    if (nNewSize > m_nSize)
        memset(m_pData + m_nSize, 0, (nNewSize - m_nSize) * sizeof(DWORD));
    m_nSize = nNewSize;
}

DWORD CDWordArray::GetAt(int nIndex) const
{
    return (nIndex >= 0 && nIndex < m_nSize) ? m_pData[nIndex] : 0;
}

void CDWordArray::SetAt(int nIndex, DWORD newElement)
{
    if (nIndex >= 0 && nIndex < m_nSize)
        m_pData[nIndex] = newElement;
}

DWORD& CDWordArray::ElementAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize)
        AfxThrowMemoryException();  // out of range: refused rather than corrupting memory
    return m_pData[nIndex];
}

int CDWordArray::Add(DWORD newElement)
{
    int nIndex = m_nSize;
    SetSize(m_nSize + 1);
    m_pData[nIndex] = newElement;
    return nIndex;
}

void CDWordArray::InsertAt(int nIndex, DWORD newElement, int nCount)
{
    if (nIndex < 0 || nCount <= 0)
        return;
    if (nIndex >= m_nSize)
    {
        // Inserting past the end pads the gap with zeros through SetSize, then fills nCount slots
        // from nIndex.
        SetSize(nIndex + nCount);
    }
    else
    {
        int nOld = m_nSize;
        SetSize(m_nSize + nCount);
        // SetSize has already zeroed the new tail; the elements from nIndex on move up nCount
        // places, with memmove because the ranges overlap.
        memmove(m_pData + nIndex + nCount, m_pData + nIndex, (nOld - nIndex) * sizeof(DWORD));
    }
    for (int i = 0; i < nCount; i++)
        m_pData[nIndex + i] = newElement;
}

void CDWordArray::RemoveAt(int nIndex, int nCount)
{
    if (nIndex < 0 || nCount <= 0 || nIndex >= m_nSize)
        return;
    // A count running past the end is cut: size 10, index 7 and count 5 remove 3.
    if (nCount > m_nSize - nIndex)
        nCount = m_nSize - nIndex;
    memmove(m_pData + nIndex, m_pData + nIndex + nCount, (m_nSize - nIndex - nCount) * sizeof(DWORD));
    m_nSize -= nCount;
}
