// The file open and save-as dialogs over the system's common dialogs.
#include "afximpl.h"
#include <afxdlgs.h>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : CDialog((UINT)0, pParentWnd), m_bOpenFileDialog(bOpenFileDialog)
{
    // Zeroing leaves every OPENFILENAME field the constructor does not set at null or zero.
    memset(&m_ofn, 0, sizeof(m_ofn));
    m_szFileName[0] = 0;
    m_szFileTitle[0] = 0;
    m_ofn.lStructSize = sizeof(m_ofn);
    // The dialog reads its initial name from m_szFileName and writes the chosen path back into it,
    // at most nMaxFile characters.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof(m_szFileTitle);
    // OFN_EXPLORER is added to whatever flags the caller passes.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (lpszDefExt != NULL)
    {
        m_strDefExt = lpszDefExt;
        // m_ofn keeps a pointer into m_strDefExt, so that string must stay unchanged while the
        // dialog is in use.
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName != NULL)
        lstrcpynA(m_szFileName, lpszFileName, MAX_PATH);
    if (lpszFilter != NULL)
    {
        // '|' separates here, '\0' for the system; the string's own
        // terminator closes the list.
        m_strFilter = lpszFilter;
        int nLen = m_strFilter.GetLength();
        LPSTR pch = m_strFilter.GetBuffer(nLen);
        // For "Text|*.txt|" the buffer becomes "Text\0*.txt\0" followed by the string's own
        // terminator, which gives the double zero that closes the system's list.
        for (int i = 0; i < nLen; i++)
            if (pch[i] == '|')
                pch[i] = '\0';
        m_ofn.lpstrFilter = pch;  // not released: the buffer holds '\0's now
    }
}

CFileDialog::~CFileDialog() {}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = CWnd::GetSafeOwner_(m_pParentWnd != NULL ? m_pParentWnd->m_hWnd : NULL, NULL);
    BOOL bResult = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // Cancel and failure both come back as IDCANCEL.
    return bResult ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

CString CFileDialog::GetFileName() const
{
    CString strPath(m_ofn.lpstrFile);
    int nSlash = -1;
    // The last '\\', '/' or ':' wins: "C:\\a\\b.txt" gives "b.txt", and a path with none of them
    // is returned whole.
    for (int i = 0; i < strPath.GetLength(); i++)
        if (strPath[i] == '\\' || strPath[i] == '/' || strPath[i] == ':')
            nSlash = i;
    return strPath.Mid(nSlash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString strName = GetFileName();
    int nDot = strName.ReverseFind('.');
    // "b.tar.gz" gives "gz"; a name without a dot gives an empty string.
    return nDot < 0 ? CString() : strName.Mid(nDot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString strName = GetFileName();
    int nDot = strName.ReverseFind('.');
    // Only the last extension is dropped: "b.tar.gz" gives "b.tar".
    return nDot < 0 ? strName : strName.Left(nDot);
}
