// The image viewer window.
#include "ImageWnd.h"

#include <afxdlgs.h>
#include <stdlib.h>

#include <new>

#include <resource.h>

#include "JpegFile.h"
#include "Snapshot.h"

IMPLEMENT_DYNCREATE(CImageWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CImageWnd, CFrameWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_COMMAND(ID_OPTION_SAVE, OnOptionSave)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CImageWnd::CImageWnd()
    : m_nWidth(0), m_nHeight(0), m_hBitmap(NULL)
{
}

// Releases the one device bitmap LoadPicture keeps; a viewer that never loaded a picture has none.
CImageWnd::~CImageWnd()
{
    if (m_hBitmap != NULL)
        DeleteObject(m_hBitmap);
}

BOOL CImageWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    return CFrameWnd::PreCreateWindow(cs);
}

// Decodes the JPEG, flips its top-down RGB rows into the bottom-up BGR order a positive-height DIB
// expects, and copies them into a new device bitmap. If the read fails, the old bitmap stays,
// while the sizes keep whatever ReadRgb left in them.
void CImageWnd::LoadPicture(CString strPath)
{
    m_strPath = strPath;
    CClientDC dc(this);

    BYTE* pBuffer = JpegFile::ReadRgb(strPath, &m_nWidth, &m_nHeight);
    if (pBuffer == NULL)
        return;

    JpegFile::FlipRows(pBuffer, m_nWidth * 3, m_nHeight);
    JpegFile::SwapRedBlue(pBuffer, m_nWidth, m_nHeight);

    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof(header));
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = (LONG)m_nWidth;
    header.biHeight = (LONG)m_nHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;

    if (m_hBitmap != NULL)
        DeleteObject(m_hBitmap);
    // The bitmap is made with no initial bits; SetDIBits below fills it once the rows are aligned.
    m_hBitmap = CreateDIBitmap(dc.GetSafeHdc(), &header, 0, NULL, NULL, DIB_RGB_COLORS);

    // A 24-bit bitmap's rows are 4-byte aligned; snapshot widths (multiples
    // of 8) need no padding, other pictures get padded rows.
    UINT nPacked = m_nWidth * 3;
    // Rounds up to a multiple of 4: width 101 gives 303 packed and 306 aligned bytes, while width
    // 640 needs no padding.
    UINT nAligned = (nPacked + 3) & ~3u;
    BYTE* pRows = pBuffer;
    BYTE* pPadded = NULL;
    if (nAligned != nPacked)
    {
        // calloc zeroes the padding bytes; if it fails, pRows becomes null and the bitmap stays
        // unfilled.
        pPadded = (BYTE*)calloc(nAligned, m_nHeight);
        if (pPadded != NULL)
        {
            for (UINT y = 0; y < m_nHeight; y++)
                memcpy(pPadded + y * nAligned, pBuffer + y * nPacked, nPacked);
        }
        pRows = pPadded;
    }
    if (m_hBitmap != NULL && pRows != NULL)
        SetDIBits(dc.GetSafeHdc(), m_hBitmap, 0, m_nHeight, pRows, (BITMAPINFO*)&header,
                  DIB_RGB_COLORS);
    free(pPadded);
    delete[] pBuffer;
}

void CImageWnd::FitToPicture()
{
    // The window is the picture plus the frame borders on both sides, with the caption and menu
    // bar above, so the client area matches the picture; SWP_NOMOVE keeps the current position.
    int cx = (int)m_nWidth + 2 * GetSystemMetrics(SM_CXFRAME);
    int cy = (int)m_nHeight + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
             2 * GetSystemMetrics(SM_CYFRAME);
    SetWindowPos(&wndTop, 0, 0, cx, cy, SWP_NOMOVE);
}

void CImageWnd::DrawPicture(CDC* pDC)
{
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    HGDIOBJ hOld = ::SelectObject(memDC.GetSafeHdc(), m_hBitmap);
    CRect rect;
    GetClientRect(&rect);
    // The whole bitmap is stretched over the client area; COLORONCOLOR drops rows and columns when
    // shrinking instead of blending them.
    pDC->SetStretchBltMode(COLORONCOLOR);
    pDC->StretchBlt(0, 0, rect.Width(), rect.Height(), &memDC, 0, 0, (int)m_nWidth,
                    (int)m_nHeight, SRCCOPY);
    ::SelectObject(memDC.GetSafeHdc(), hOld);
    memDC.DeleteDC();
}

void CImageWnd::OnPaint()
{
    CPaintDC dc(this);
    DrawPicture(&dc);
}

BOOL CImageWnd::OnEraseBkgnd(CDC* pDC)
{
    // The picture is painted here and TRUE is returned, so the background brush never covers the
    // client area between erase and paint.
    DrawPicture(pDC);
    return TRUE;
}

// Writes the copy; a copy that fails half-way is removed again, so no
// truncated picture stays under the chosen name. File errors go on to the
// framework, which reports them.
static void WriteCopy(LPCSTR pszPath, const BYTE* pBytes, UINT nLength)
{
    // Opening happens outside the try: a file that cannot be created throws before anything exists
    // to delete, and an existing file is truncated.
    CFile target(pszPath, CFile::modeCreate | CFile::modeReadWrite);
    try
    {
        target.Write(pBytes, nLength);
        target.Close();
    }
    catch (CException*)
    {
        target.Abort();
        ::DeleteFileA(pszPath);
        throw;
    }
}

void CImageWnd::OnOptionSave()
{
    CFileDialog dlg(FALSE, "jpg", NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "JPEG Files (*.jpg)||", this);
    if (dlg.DoModal() != IDOK)
        return;

    // The bytes copied are those of LastSnapshotPath, the last snapshot written, not necessarily
    // the file m_strPath names.
    CFile source(LastSnapshotPath, CFile::modeRead);
    UINT nLength = (UINT)source.GetLength();
    // Too large a file is reported by the framework like a file error.
    BYTE* pBytes = new (std::nothrow) BYTE[nLength ? nLength : 1];
    if (pBytes == NULL)
        AfxThrowMemoryException();
    try
    {
        // A short read writes nothing; the title changes all the same.
        if (source.Read(pBytes, nLength) == nLength)
            WriteCopy(dlg.GetPathName(), pBytes, nLength);
    }
    catch (CException*)
    {
        // The buffer is freed before rethrowing; source is closed by its destructor as the
        // exception leaves.
        delete[] pBytes;
        throw;
    }
    delete[] pBytes;
    source.Close();

    SetWindowText("Image Viewer - " + dlg.GetFileName());
}

void CImageWnd::OnClose()
{
    CWnd* pMain = AfxGetMainWnd();
    // The main window hears of the close synchronously, before DestroyWindow tears the viewer
    // down.
    if (pMain != NULL)
        pMain->SendMessage(WM_VIEWER_CLOSED, 0, 0);
    DestroyWindow();
}
