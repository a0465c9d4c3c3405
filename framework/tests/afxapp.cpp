// A program on the framework whose main window is a modal dialog that a
// timer destroys: the program must end by itself after that.
#include <afxwin.h>

#include "window_test.h"

class CProbeDlg : public CDialog {
 public:
  CProbeDlg() : CDialog(IDD_TEST) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    OutputDebugStringA("afxapp dialog up");
    SetTimer(5, 1000, NULL);
    return TRUE;
  }
  afx_msg void OnTimer(UINT nIDEvent) {
    OutputDebugStringA("afxapp timer");
    DestroyWindow();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    AfxEnableControlContainer();
    Enable3dControls();
    CProbeDlg dlg;
    m_pMainWnd = &dlg;
    char sz[64];
    wsprintfA(sz, "afxapp modal ended %d", (int)dlg.DoModal());
    OutputDebugStringA(sz);
    return TRUE;
  }
  int ExitInstance() override {
    int n = CWinApp::ExitInstance();
    char sz[64];
    wsprintfA(sz, "afxapp exit %d, main %s", n, m_pMainWnd ? "set" : "none");
    OutputDebugStringA(sz);
    return n;
  }
};

CProbeApp theApp;
