// The framework's standard dialogs.
#ifndef __AFXDLGS_H__
#define __AFXDLGS_H__

#include <afxwin.h>
#include <commdlg.h>

// The file open and save-as dialogs. The filter is given in the framework's
// form, "Name|pattern|...||", and handed to the system '\0'-separated.
class AFX_API CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = NULL, LPCSTR lpszFileName = NULL,
              DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = NULL,
              CWnd* pParentWnd = NULL);
  virtual ~CFileDialog();
  virtual INT_PTR DoModal();

  CString GetPathName() const;   // the whole path chosen
  CString GetFileName() const;   // its name with extension
  CString GetFileExt() const;    // its extension without the dot
  CString GetFileTitle() const;  // its name without extension

  OPENFILENAMEA m_ofn;

 protected:
  BOOL m_bOpenFileDialog;
  CString m_strFilter;
  CString m_strDefExt;
  char m_szFileTitle[64];
  char m_szFileName[MAX_PATH];
};

#endif
