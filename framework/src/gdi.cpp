// Device contexts and GDI objects: thin wrappers that own what they hold.
#include "afximpl.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

CGdiObject::~CGdiObject() { DeleteObject(); }

// Refuses a NULL handle and refuses to replace a held one, returning FALSE; the Create methods
// therefore fail on an object that already holds a handle.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (hObject == NULL || m_hObject != NULL)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

// Hands the handle back without deleting it; the object then owns nothing.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = NULL;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == NULL)
        return FALSE;
    // Detach runs first, so m_hObject is NULL afterwards even if ::DeleteObject fails.
    return ::DeleteObject(Detach());
}

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap)
{
    // Goes through the thread's map, which may build a temporary wrapper that AfxDeleteTempMaps
    // deletes later, so the pointer should not be kept past idle time.
    return static_cast<CBitmap*>(afxMapHGDIOBJ()->FromHandle(hBitmap));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    // pDC must not be NULL; it is dereferenced.
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::GetBitmap(BITMAP* pBitMap) { return ::GetObjectA(m_hObject, sizeof(BITMAP), pBitMap) != 0; }

// A failed creation is not reported here; callers can check m_hObject.
CBrush::CBrush(COLORREF crColor) { Attach(::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

CDC::CDC() : m_hDC(NULL) {}

CDC::~CDC()
{
    // A CDC deletes any DC it still holds, so wrappers for DCs it did not create must detach
    // before this runs.
    if (m_hDC != NULL)
        ::DeleteDC(Detach());
}

CDC* PASCAL CDC::FromHandle(HDC hDC) { return static_cast<CDC*>(afxMapHDC()->FromHandle(hDC)); }

BOOL CDC::Attach(HDC hDC)
{
    if (hDC == NULL || m_hDC != NULL)
        return FALSE;
    m_hDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = NULL;
    return h;
}

// A NULL pDC makes the new DC compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC != NULL ? pDC->m_hDC : NULL)); }

BOOL CDC::DeleteDC()
{
    if (m_hDC == NULL)
        return FALSE;
    return ::DeleteDC(Detach());
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    HGDIOBJ hOld = ::SelectObject(m_hDC, pObject != NULL ? pObject->m_hObject : NULL);
    // The previous object comes back as a wrapper from the map, often a temporary one; passing it
    // back to SelectObject restores the DC.
    return static_cast<CGdiObject*>(afxMapHGDIOBJ()->FromHandle(hOld));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    HGDIOBJ hOld = ::SelectObject(m_hDC, pBitmap != NULL ? pBitmap->m_hObject : NULL);
    return CBitmap::FromHandle((HBITMAP)hOld);
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    HGDIOBJ hOld = ::SelectObject(m_hDC, ::GetStockObject(nIndex));
    return static_cast<CGdiObject*>(afxMapHGDIOBJ()->FromHandle(hOld));
}

int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC != NULL ? pSrcDC->m_hDC : NULL, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC != NULL ? pSrcDC->m_hDC : NULL, xSrc, ySrc,
                        nSrcWidth, nSrcHeight, dwRop);
}

// pBrush must not be NULL.
void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)pBrush->m_hObject); }
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

// The paint DC is held from construction on, and m_ps receives the paint data from BeginPaint.
CPaintDC::CPaintDC(CWnd* pWnd) : m_ps(), m_hWnd(pWnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // Detach empties m_hDC, so ~CDC does not call DeleteDC on a DC that EndPaint has already given
    // back.
    Detach();
}

// A NULL window gives GetDC(NULL), the DC of the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd != NULL ? pWnd->m_hWnd : NULL) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC()
{
    // The DC goes back to the window it came from, and detaching keeps ~CDC from deleting it.
    if (m_hDC != NULL)
        ::ReleaseDC(m_hWnd, Detach());
}
