/*
 * Holds a growable, zero-terminated char buffer with an explicit length and capacity. An empty
 * string points at the shared g_chNil with m_nAlloc 0, and m_nAlloc is zero exactly when no heap
 * buffer is owned, which is how the destructor, Empty and Reserve decide whether to free. Reserve
 * is the only code that grows the buffer, Assign is the common path for replacing contents, and
 * GetBuffer, ReleaseBuffer and GetBufferSetLength let callers write into the buffer directly.
 */
#include <afx.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

// Shared by every string without a heap buffer; the writing paths either allocate through Reserve
// first or do nothing at length zero.
static char g_chNil = 0;

CString::CString() : m_pchData(&g_chNil), m_nLength(0), m_nAlloc(0) {}

CString::CString(const CString& s) : m_pchData(&g_chNil), m_nLength(0), m_nAlloc(0)
{
    // Copies by length, so embedded zero bytes are kept.
    Assign(s.m_pchData, s.m_nLength);
}

CString::CString(LPCSTR psz) : m_pchData(&g_chNil), m_nLength(0), m_nAlloc(0)
{
    if (psz != NULL)
        Assign(psz, (int)strlen(psz));
}

CString::CString(LPCSTR pch, int nLength) : m_pchData(&g_chNil), m_nLength(0), m_nAlloc(0)
{
    if (pch != NULL && nLength > 0)
        Assign(pch, nLength);
}

CString::CString(char ch, int nRepeat) : m_pchData(&g_chNil), m_nLength(0), m_nAlloc(0)
{
    if (nRepeat > 0)
    {
        Reserve(nRepeat);
        memset(m_pchData, ch, nRepeat);
        m_nLength = nRepeat;
        m_pchData[nRepeat] = 0;
    }
}

CString::~CString()
{
    // Only an owned heap buffer is freed, never g_chNil.
    if (m_nAlloc)
        free(m_pchData);
}

void CString::Reserve(int nLength)
{
    // Capacity counts the terminator, so holding n characters needs m_nAlloc > n; on an empty
    // string even n = 0 allocates.
    if (nLength < m_nAlloc)
        return;
    // Grows by half again so repeated appends stay cheap: Reserve(10) allocates 10 + 1 + 5 = 16
    // bytes.
    int nAlloc = nLength + 1 + nLength / 2;
    char* p = (char*)malloc(nAlloc);
    if (p == NULL)
        AfxThrowMemoryException();
    // The old text and its terminator move over, so growing keeps the contents.
    memcpy(p, m_pchData, m_nLength + 1);
    if (m_nAlloc)
        free(m_pchData);
    m_pchData = p;
    m_nAlloc = nAlloc;
}

void CString::Assign(LPCSTR pch, int nLength)
{
    if (nLength == 0)
    {
        Empty();
        return;
    }
    if (nLength >= m_nAlloc)
    {
        // The source may lie inside our own buffer.
        CString tmp;
        tmp.Reserve(nLength);
        memcpy(tmp.m_pchData, pch, nLength);
        tmp.m_pchData[nLength] = 0;
        tmp.m_nLength = nLength;
        // The old buffer is swapped into tmp, whose destructor frees it after the copy; if it was
        // g_chNil, tmp's m_nAlloc of 0 keeps it from being freed.
        char* p = m_pchData;
        int nAlloc = m_nAlloc;
        m_pchData = tmp.m_pchData;
        m_nAlloc = tmp.m_nAlloc;
        tmp.m_pchData = p;
        tmp.m_nAlloc = nAlloc;
    }
    else
    {
        // memmove rather than memcpy, because TrimLeft and TrimRight pass a source inside this
        // same buffer.
        memmove(m_pchData, pch, nLength);
        m_pchData[nLength] = 0;
    }
    m_nLength = nLength;
}

void CString::Empty()
{
    if (m_nAlloc)
        free(m_pchData);
    m_pchData = &g_chNil;
    m_nLength = 0;
    m_nAlloc = 0;
}

char CString::GetAt(int nIndex) const
{
    // Out-of-range reads give 0 instead of touching memory; SetAt likewise ignores a bad index.
    return (nIndex >= 0 && nIndex < m_nLength) ? m_pchData[nIndex] : 0;
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex >= 0 && nIndex < m_nLength)
        m_pchData[nIndex] = ch;
}

const CString& CString::operator=(const CString& s)
{
    if (this != &s)
        Assign(s.m_pchData, s.m_nLength);
    return *this;
}

const CString& CString::operator=(LPCSTR psz)
{
    Assign(psz ? psz : "", psz ? (int)strlen(psz) : 0);
    return *this;
}

const CString& CString::operator=(char ch)
{
    Assign(&ch, 1);
    return *this;
}

const CString& CString::operator+=(LPCSTR psz)
{
    if (psz == NULL || *psz == 0)
        return *this;
    int n = (int)strlen(psz);
    // A source inside this string's text is copied first, because Reserve may free the buffer it
    // points into.
    if (psz >= m_pchData && psz < m_pchData + m_nLength)
        return *this += CString(psz, n);
    Reserve(m_nLength + n);
    memcpy(m_pchData + m_nLength, psz, n + 1);
    m_nLength += n;
    return *this;
}

const CString& CString::operator+=(const CString& s)
{
    // s += s copies s first for the same reason.
    if (&s == this)
        return *this += CString(s);
    Reserve(m_nLength + s.m_nLength);
    memcpy(m_pchData + m_nLength, s.m_pchData, s.m_nLength + 1);
    m_nLength += s.m_nLength;
    return *this;
}

const CString& CString::operator+=(char ch)
{
    // On an empty string Reserve(1) allocates 2 bytes, room for the char and the terminator.
    Reserve(m_nLength + 1);
    m_pchData[m_nLength++] = ch;
    m_pchData[m_nLength] = 0;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}
CString operator+(const CString& a, LPCSTR b)
{
    CString s(a);
    s += b;
    return s;
}
CString operator+(LPCSTR a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}
CString operator+(const CString& a, char b)
{
    CString s(a);
    s += b;
    return s;
}

int CString::Compare(LPCSTR psz) const { return strcmp(m_pchData, psz ? psz : ""); }
int CString::CompareNoCase(LPCSTR psz) const { return lstrcmpiA(m_pchData, psz ? psz : ""); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, m_nLength - nFirst); }

CString CString::Mid(int nFirst, int nCount) const
{
    // Both arguments are clamped: "abc".Mid(1, 5) gives "bc", Mid(-2, 1) gives "a", and Mid(5, 1)
    // gives "".
    if (nFirst < 0)
        nFirst = 0;
    if (nFirst > m_nLength)
        nFirst = m_nLength;
    if (nCount < 0)
        nCount = 0;
    if (nCount > m_nLength - nFirst)
        nCount = m_nLength - nFirst;
    return CString(m_pchData + nFirst, nCount);
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    if (nCount > m_nLength)
        nCount = m_nLength;
    // "hello".Right(3) starts at offset 2 and gives "llo".
    return CString(m_pchData + m_nLength - nCount, nCount);
}

void CString::MakeUpper()
{
    for (int i = 0; i < m_nLength; i++)
        m_pchData[i] = (char)toupper((unsigned char)m_pchData[i]);
}

void CString::MakeLower()
{
    for (int i = 0; i < m_nLength; i++)
        m_pchData[i] = (char)tolower((unsigned char)m_pchData[i]);
}

void CString::TrimLeft()
{
    int i = 0;
    while (i < m_nLength && isspace((unsigned char)m_pchData[i]))
        i++;
    if (i)
        Assign(m_pchData + i, m_nLength - i);
}

void CString::TrimRight()
{
    int n = m_nLength;
    while (n > 0 && isspace((unsigned char)m_pchData[n - 1]))
        n--;
    // Shrinking goes through Assign's in-place path, so TrimRight never allocates.
    if (n != m_nLength)
        Assign(m_pchData, n);
}

int CString::Find(char ch) const
{
    // memchr covers the full length, embedded zeros included, while the substring search below
    // stops at the first zero.
    const char* p = (const char*)memchr(m_pchData, ch, m_nLength);
    return p ? (int)(p - m_pchData) : -1;
}

int CString::Find(LPCSTR pszSub) const
{
    // A NULL or empty substring matches at 0.
    const char* p = strstr(m_pchData, pszSub ? pszSub : "");
    return p ? (int)(p - m_pchData) : -1;
}

int CString::ReverseFind(char ch) const
{
    for (int i = m_nLength - 1; i >= 0; i--)
        if (m_pchData[i] == ch)
            return i;
    return -1;
}

int CString::Replace(char chOld, char chNew)
{
    int n = 0;
    for (int i = 0; i < m_nLength; i++)
        if (m_pchData[i] == chOld)
        {
            m_pchData[i] = chNew;
            n++;
        }
    return n;
}

void CString::FormatV(LPCSTR lpszFormat, va_list argList)
{
    va_list copy;
    va_copy(copy, argList);
    // The first pass on a copy of the list only counts characters, because the list itself is used
    // up by the real formatting below.
    int n = _vscprintf(lpszFormat, copy);
    va_end(copy);
    // An empty result or a formatting error, which gives a negative count, leaves the string
    // empty.
    if (n <= 0)
    {
        Empty();
        return;
    }
    CString s;
    s.Reserve(n);
    // Reserve(n) guarantees n + 1 bytes, room for the n characters and the terminator.
    _vsnprintf(s.m_pchData, n + 1, lpszFormat, argList);
    s.m_nLength = n;
    *this = s;
}

void CString::Format(LPCSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    FormatV(lpszFormat, args);
    va_end(args);
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < m_nLength)
        nMinBufLength = m_nLength;
    Reserve(nMinBufLength);
    return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    // A string still on g_chNil has nothing to release.
    if (m_nAlloc == 0)
        return;
    if (nNewLength < 0)
        nNewLength = (int)strnlen(m_pchData, m_nAlloc - 1);
    // Lengths beyond the capacity are cut to m_nAlloc - 1.
    if (nNewLength >= m_nAlloc)
        nNewLength = m_nAlloc - 1;
    m_nLength = nNewLength;
    m_pchData[nNewLength] = 0;
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    GetBuffer(nNewLength);
    // The length is set before the caller writes, so the caller must fill those characters;
    // ReleaseBuffer can then trim to what was actually written.
    m_nLength = nNewLength;
    m_pchData[nNewLength] = 0;
    return m_pchData;
}
