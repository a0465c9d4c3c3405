// CImageWnd: the image viewer, a frame window that shows the last snapshot
// stretched to its client area and saves copies of the JPEG file.
#ifndef IMAGEWND_H
#define IMAGEWND_H

#include <afxwin.h>

#define WM_VIEWER_CLOSED 1280  // to the main window: the viewer went away

class CImageWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CImageWnd)

public:
    CImageWnd();
    virtual ~CImageWnd();

    UINT m_nWidth;
    UINT m_nHeight;
    HBITMAP m_hBitmap;
    CString m_strPath;

    void LoadPicture(CString strPath);
    void FitToPicture();

protected:
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    void DrawPicture(CDC* pDC);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnOptionSave();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};

#endif
