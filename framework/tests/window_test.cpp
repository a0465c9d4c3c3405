// The framework's window classes in a real machine: message-map dispatch,
// the modal loop, dialogs, frames, and the reports of failed handlers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "machine.h"
#define NOMINMAX
#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "window_test.h"

namespace {

std::vector<std::string> g_log;
void note(const std::string& s) { g_log.push_back(s); }

UINT g_registered;  // registered once the machine is there

// The test program's application object, started as WinMain would.
CWinApp theApp;

class Framework : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new desktest::Machine();
    setenv("DESK_MACHINE", machine_->dir().c_str(), 1);
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW);
    g_registered = RegisterWindowMessageA("FrameworkTestRegistered");
    machine_->must({"msgbox", "auto", "--button", "OK"});
  }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }
  void SetUp() override { g_log.clear(); }
  // The message boxes shown so far.
  static nlohmann::json boxes() { return nlohmann::json::parse(machine_->must({"--json", "msgbox", "log"})); }
  static desktest::Machine* machine_;
  static DWORD WINAPI AdvanceClock(LPVOID pParam);
};
desktest::Machine* Framework::machine_ = nullptr;

// ---- message maps ----------------------------------------------------------------


class CBaseWnd : public CWnd {
 public:
  afx_msg void OnTimer(UINT nIDEvent) { note("base timer " + std::to_string(nIDEvent)); }
  afx_msg LRESULT OnPing(WPARAM, LPARAM) {
    note("base ping");
    return 11;
  }
  afx_msg void OnCommand100() { note("base command 100"); }
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    note("size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    CWnd::OnSize(nType, cx, cy);
  }
  afx_msg void OnThrow() { AfxThrowFileException(CFileException::fileNotFound, 2, "C:\\Missing\\pic.jpg"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  ON_WM_TIMER()
  ON_MESSAGE(WM_APP + 1, OnPing)
  ON_COMMAND(100, OnCommand100)
  ON_COMMAND(400, OnThrow)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 public:
  afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) {
    note("derived ping " + std::to_string(wParam));
    return 22;
  }
  afx_msg void OnRange(UINT nID) { note("range " + std::to_string(nID)); }
  afx_msg LRESULT OnRegistered(WPARAM, LPARAM lParam) {
    note("registered " + std::to_string(lParam));
    return 33;
  }
  afx_msg void OnClicked() { note("clicked 300"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_MESSAGE(WM_APP + 1, OnPing)
  ON_COMMAND_RANGE(200, 210, OnRange)
  ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
  ON_BN_CLICKED(300, OnClicked)
END_MESSAGE_MAP()

TEST_F(Framework, MessageMapDispatchChainsToTheBaseMap) {
  CDerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "maps", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  ASSERT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  HWND hCtl = wnd.m_hWnd;  // any non-null window stands in for a control
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT result;
    std::vector<std::string> log;
  } cases[] = {
      {"derived entry hides the base's", WM_APP + 1, 5, 0, 22, {"derived ping 5"}},
      {"base map reached through the chain", WM_TIMER, 7, 0, 0, {"base timer 7"}},
      {"menu command in the base map", WM_COMMAND, 100, 0, 1, {"base command 100"}},
      {"command range passes the id", WM_COMMAND, 205, 0, 1, {"range 205"}},
      {"command range upper bound", WM_COMMAND, 210, 0, 1, {"range 210"}},
      {"id beyond the range is not handled", WM_COMMAND, 211, 0, 0, {}},
      {"button notification", WM_COMMAND, MAKELONG(300, BN_CLICKED), (LPARAM)hCtl, 1, {"clicked 300"}},
      {"other notification code of that button", WM_COMMAND, MAKELONG(300, BN_DOUBLECLICKED), (LPARAM)hCtl, 0, {}},
      {"registered message", g_registered, 0, 9, 33, {"registered 9"}},
      {"size with its parameters, then default", WM_SIZE, SIZE_MAXIMIZED, MAKELONG(320, 240), 0, {"size 2 320x240"}},
      {"unhandled private message goes to DefWindowProc", WM_APP + 5, 1, 2, 0, {}},
  };
  for (const auto& c : cases) {
    g_log.clear();
    EXPECT_EQ(wnd.SendMessage(c.msg, c.wp, c.lp), c.result) << c.what;
    EXPECT_EQ(g_log, c.log) << c.what;
  }
  // Default processing is really done for unhandled messages.
  wnd.SetWindowText("hello");
  CString text;
  wnd.GetWindowText(text);
  EXPECT_EQ(text, "hello");
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hCtl), nullptr);
}

TEST_F(Framework, OwnerIsTheFrameworksOwnField) {
  CWnd a, b;
  ASSERT_TRUE(a.CreateEx(0, AfxRegisterWndClass(0), "a", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ASSERT_TRUE(b.CreateEx(0, AfxRegisterWndClass(0), "b", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(b.GetOwner(), nullptr);
  b.SetOwner(&a);
  EXPECT_EQ(b.GetOwner(), &a);
  EXPECT_EQ(GetWindow(b.m_hWnd, GW_OWNER), nullptr);  // the system's owner is untouched
  b.SetOwner(nullptr);
  EXPECT_EQ(b.GetOwner(), nullptr);
  // A foreign handle gets a temporary object that the idle time deletes.
  CWnd* temp = CWnd::FromHandle(GetDesktopWindow());
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(GetDesktopWindow()), nullptr);
  CWnd::DeleteTempMap();
}

TEST_F(Framework, HandlerExceptionsAreReportedWithTheApplicationTitle) {
  EXPECT_STREQ(AfxGetApp()->m_pszAppName, "Framework Test");
  CString title;
  EXPECT_TRUE(title.LoadString(AFX_IDS_APP_TITLE));
  EXPECT_EQ(title, "Framework Test");
  EXPECT_FALSE(title.LoadString(12345));
  EXPECT_EQ(title, "");
  size_t before = boxes().size();
  CBaseWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "throws", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // The file exception ends the command; the sender gets an answer, the
  // window lives on.
  EXPECT_EQ(wnd.SendMessage(WM_COMMAND, 400, 0), 0);
  EXPECT_TRUE(IsWindow(wnd.m_hWnd));
  EXPECT_EQ(AfxMessageBox("plain text"), IDOK);
  auto log = boxes();
  ASSERT_EQ(log.size(), before + 2);
  EXPECT_EQ(log[before]["caption"], "Framework Test");
  EXPECT_EQ(log[before]["text"], "C:\\Missing\\pic.jpg was not found.");
  EXPECT_EQ(std::stoul(log[before]["type"].get<std::string>(), nullptr, 16) & MB_ICONMASK, (unsigned)MB_ICONSTOP);
  EXPECT_EQ(log[before + 1]["caption"], "Framework Test");
  EXPECT_EQ(log[before + 1]["text"], "plain text");
  EXPECT_EQ(std::stoul(log[before + 1]["type"].get<std::string>(), nullptr, 16) & MB_ICONMASK,
            (unsigned)MB_ICONEXCLAMATION);
}

// ---- the modal loop ----------------------------------------------------------------------

class CLoopWnd : public CWnd {
 public:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN) {
      note("pretranslate " + std::to_string(pMsg->wParam));
      return pMsg->wParam == VK_ESCAPE;  // swallowed before anything else sees it
    }
    return FALSE;
  }
  afx_msg void OnKeyDown(UINT nChar, UINT, UINT) { note("keydown " + std::to_string(nChar)); }
  afx_msg void OnTimer(UINT nIDEvent) {
    note("timer " + std::to_string(nIDEvent));
    KillTimer(nIDEvent);
    EndModalLoop(42);
  }
  afx_msg LRESULT OnEnd(WPARAM, LPARAM) {
    m_bClockDone = TRUE;
    return 0;
  }
  BOOL m_bClockDone = FALSE;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLoopWnd, CWnd)
  ON_WM_KEYDOWN()
  ON_WM_TIMER()
  ON_MESSAGE(WM_APP + 30, OnEnd)
END_MESSAGE_MAP()

// A thread of the program: moves the clock, then tells the window.
DWORD WINAPI Framework::AdvanceClock(LPVOID pParam)
{
  machine_->must({"clock", "advance", "600"});
  PostMessageA((HWND)pParam, WM_APP + 30, 0, 0);
  return 0;
}

TEST_F(Framework, ModalLoopTranslatesFirstKeepsTimersAndReturnsTheResult) {
  CLoopWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "loop", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  wnd.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  wnd.PostMessage(WM_KEYDOWN, 'A', 0);
  wnd.SetTimer(1, 500, nullptr);
  // The clock moves while this thread waits inside the loop. The clock's
  // command returns only once this thread waits for messages again.
  HANDLE hClock = CreateThread(nullptr, 0, AdvanceClock, wnd.m_hWnd, 0, nullptr);
  ASSERT_NE(hClock, nullptr);
  int result = wnd.RunModalLoop(0);
  MSG msg;
  while (!wnd.m_bClockDone && GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
  EXPECT_EQ(WaitForSingleObject(hClock, INFINITE), WAIT_OBJECT_0);
  CloseHandle(hClock);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(g_log, (std::vector<std::string>{"pretranslate 27", "pretranslate 65", "keydown 65", "timer 1"}));
  EXPECT_FALSE(wnd.ContinueModal());
}

TEST_F(Framework, ModalLoopEndsWithItsWindowAndLeavesQuitForTheOuterLoop) {
  // A window destroyed inside its loop ends the loop; a quit request met by
  // the loop ends it too and stays queued.
  CLoopWnd a;
  ASSERT_TRUE(a.CreateEx(0, AfxRegisterWndClass(0), "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  PostMessageA(a.m_hWnd, WM_CLOSE, 0, 0);  // default handling destroys it
  EXPECT_EQ(a.RunModalLoop(0), -1);
  EXPECT_EQ(a.m_hWnd, nullptr);

  CLoopWnd b;
  ASSERT_TRUE(b.CreateEx(0, AfxRegisterWndClass(0), "quit", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  PostQuitMessage(3);
  EXPECT_EQ(b.RunModalLoop(0), -1);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

// ---- dialogs -------------------------------------------------------------------------------

#define WM_TEST_END (WM_APP + 20)

class CTestDlg : public CDialog {
 public:
  CTestDlg() : CDialog(IDD_TEST) {}
  CButton m_check;
  CSliderCtrl m_slider;
  BOOL m_bSwallowEscape = FALSE;
  BOOL m_bAllowShow = FALSE;
  std::vector<UINT> m_post;  // messages posted to itself once running

  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CHECK, m_check);
    DDX_Control(pDX, IDC_SLIDER, m_slider);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    note(std::string("init ") + (m_check.m_hWnd ? "bound" : "unbound"));
    m_slider.SetRange(0, 511);
    m_slider.SetPos(300);
    for (UINT m : m_post) {
      if (m == WM_KEYDOWN + 0x10000)
        PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
      else if (m == WM_KEYDOWN + 0x20000)
        PostMessage(WM_KEYDOWN, VK_RETURN, 0);
      else
        PostMessage(m);
    }
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (m_bSwallowEscape && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
      note("escape swallowed");
      return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
  }
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos) {
    if (!m_bAllowShow) lpwndpos->flags &= ~SWP_SHOWWINDOW;
    CDialog::OnWindowPosChanging(lpwndpos);
  }
  afx_msg LRESULT OnEnd(WPARAM, LPARAM) {
    note(std::string("visible ") + (IsWindowVisible() ? "yes" : "no") + ", slider " +
         std::to_string(m_slider.GetPos()) + " of " + std::to_string(m_slider.GetRangeMax()));
    EndDialog(77);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_WM_WINDOWPOSCHANGING()
  ON_MESSAGE(WM_TEST_END, OnEnd)
END_MESSAGE_MAP()

TEST_F(Framework, DoModalRunsTheTemplateAndReturnsEndDialogsValue) {
  const UINT kEsc = WM_KEYDOWN + 0x10000, kEnter = WM_KEYDOWN + 0x20000;
  struct Case {
    const char* what;
    std::vector<UINT> post;
    BOOL swallowEscape, allowShow;
    INT_PTR result;
    std::vector<std::string> log;
  } cases[] = {
      {"EndDialog's value; kept hidden by its position handler", {WM_TEST_END}, FALSE, FALSE, 77,
       {"init bound", "visible no, slider 300 of 511"}},
      {"shown when allowed", {WM_TEST_END}, FALSE, TRUE, 77, {"init bound", "visible yes, slider 300 of 511"}},
      {"Esc cancels through the dialog manager", {kEsc, WM_TEST_END}, FALSE, FALSE, IDCANCEL, {"init bound"}},
      {"PreTranslateMessage sees Esc first", {kEsc, WM_TEST_END}, TRUE, FALSE, 77,
       {"init bound", "escape swallowed", "visible no, slider 300 of 511"}},
      {"Enter gives the default button", {kEnter, WM_TEST_END}, FALSE, FALSE, IDOK, {"init bound"}},
  };
  for (const auto& c : cases) {
    g_log.clear();
    CTestDlg dlg;
    dlg.m_post = c.post;
    dlg.m_bSwallowEscape = c.swallowEscape;
    dlg.m_bAllowShow = c.allowShow;
    EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
    EXPECT_EQ(g_log, c.log) << c.what;
    EXPECT_EQ(dlg.m_hWnd, nullptr) << c.what;
    EXPECT_EQ(dlg.m_check.m_hWnd, nullptr) << c.what;  // its control went with it
  }
}

// ---- frames ----------------------------------------------------------------------------------

int g_framesDeleted = 0;

class CTestFrame : public CFrameWnd {
 public:
  ~CTestFrame() override { ++g_framesDeleted; }
  afx_msg void OnHandled() { note("handled"); }
  afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
  ON_COMMAND(ID_HANDLED, OnHandled)
  ON_UPDATE_COMMAND_UI(ID_CHECKED, OnUpdateChecked)
END_MESSAGE_MAP()

TEST_F(Framework, FrameDeletesItselfOnceItsWindowIsGone) {
  g_framesDeleted = 0;
  CTestFrame* frame = new CTestFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Image Viewer", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), nullptr,
                            MAKEINTRESOURCE(IDR_FRAME)));
  HWND hWnd = frame->m_hWnd;
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(title, "Image Viewer");
  HMENU hMenu = GetMenu(hWnd);
  ASSERT_NE(hMenu, nullptr);

  // Opening the popup: items without a handler are grayed, update handlers run.
  HMENU hPopup = GetSubMenu(hMenu, 0);
  SendMessageA(hWnd, WM_INITMENUPOPUP, (WPARAM)hPopup, 0);
  EXPECT_EQ(GetMenuState(hPopup, ID_HANDLED, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), 0u);
  EXPECT_EQ(GetMenuState(hPopup, ID_UNHANDLED, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
  EXPECT_EQ(GetMenuState(hPopup, ID_CHECKED, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  SendMessageA(hWnd, WM_COMMAND, ID_HANDLED, 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"handled"});

  SendMessageA(hWnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_EQ(g_framesDeleted, 1);

  // A menu that does not exist: no window, and the object is gone as well.
  frame = new CTestFrame;
  EXPECT_FALSE(frame->Create(nullptr, "x", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr,
                             MAKEINTRESOURCE(999)));
  EXPECT_EQ(g_framesDeleted, 2);

  // Deleting the object destroys its window without deleting it twice.
  frame = new CTestFrame;
  ASSERT_TRUE(frame->Create(nullptr, "y"));
  hWnd = frame->m_hWnd;
  delete frame;
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_EQ(g_framesDeleted, 3);
}

}  // namespace

namespace {

// ---- a library's application object -------------------------------------------------------

TEST_F(Framework, LibraryApplicationObjectStartsWithTheLibrarysInstance) {
  HMODULE hLib = LoadLibraryA("C:\\Tests\\afxdllprobe.dll");
  ASSERT_NE(hLib, nullptr);
  auto seen = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(hLib, "ProbeInstanceSeen"));
  auto own = reinterpret_cast<BOOL (*)()>(GetProcAddress(hLib, "ProbeAppWasOwn"));
  ASSERT_TRUE(seen && own);
  EXPECT_EQ(seen(), hLib);
  EXPECT_TRUE(own());
  // The program keeps its own application and instance.
  EXPECT_EQ(AfxGetApp(), &theApp);
  EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandleA(nullptr));
  EXPECT_TRUE(FreeLibrary(hLib));
  EXPECT_EQ(AfxGetApp(), &theApp);
}

}  // namespace

namespace {

// ---- the file dialog's parts that need no dialog ------------------------------------------

TEST_F(Framework, FileDialogFilterAndChosenNameParts) {
  CFileDialog dlg(FALSE, "jpg", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "JPEG Files (*.jpg)||");
  // '|' becomes '\0'; the list ends with an empty name.
  const char* f = dlg.m_ofn.lpstrFilter;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f, 21), std::string("JPEG Files (*.jpg)\0\0\0", 21));
  EXPECT_STREQ(dlg.m_ofn.lpstrDefExt, "jpg");
  EXPECT_EQ(dlg.m_ofn.Flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
            (DWORD)(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
    const char* title;
  } cases[] = {
      {"C:\\Saved\\copy.jpg", "copy.jpg", "jpg", "copy"},
      {"C:\\Saved\\archive.tar.jpg", "archive.tar.jpg", "jpg", "archive.tar"},
      {"D:noext", "noext", "", "noext"},
  };
  for (const auto& c : cases) {
    lstrcpyA(dlg.m_ofn.lpstrFile, c.path);
    EXPECT_EQ(dlg.GetPathName(), c.path);
    EXPECT_EQ(dlg.GetFileName(), c.name) << c.path;
    EXPECT_EQ(dlg.GetFileExt(), c.ext) << c.path;
    EXPECT_EQ(dlg.GetFileTitle(), c.title) << c.path;
  }
}

}  // namespace

namespace {

// ---- a program on the framework ---------------------------------------------------------------

TEST(FrameworkProgram, EndsWhenItsModalMainWindowIsDestroyed) {
  desktest::Machine m;  // its own: this process must not count as a busy client of it
  unsigned pid = m.run({"C:\\Tests\\afxapp.exe"});
  m.must({"wait", "idle", "--timeout", "30"});
  m.must({"clock", "advance", "1000"});
  auto lines = m.trace(pid);
  EXPECT_EQ(lines, (std::vector<std::string>{"afxapp dialog up", "afxapp timer", "afxapp modal ended -1",
                                             "afxapp exit 0, main none"}));
}

}  // namespace
