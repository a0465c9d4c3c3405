// The application: module state, the thread's message loop, start-up and
// end, message boxes and the report of exceptions that reach the loop.
#include "afximpl.h"

// Implements the application side of the framework: the module state that answers AfxGetApp and
// the instance and resource handles, the thread's message loop with idle processing and
// pre-translation, message boxes and the report of exceptions caught during message handling, and
// start-up and shutdown for the program and for shared libraries with their own application
// object. Each CWinApp constructor records itself as pending; AfxWinInit claims the program's
// object, while AfxDllAttach claims the newest pending one and swaps the current module state
// around its InitInstance. AfxWinMain then runs InitApplication, InitInstance and either Run or
// ExitInstance, and AfxWinTerm deletes the temporary handle maps.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

// ---- module state ---------------------------------------------------------------------
// The program is one module; each shared library with an application object
// of its own is another, current only while the framework works for it.

static AFX_MODULE_STATE g_appModuleState = {NULL, NULL, NULL, FALSE};
// Points at the program's state except while AfxDllAttach or AfxDllDetach runs a library's code,
// when it points at that library's DLL_MODULE state and is restored afterwards.
static AFX_MODULE_STATE* g_pCurrentModuleState = &g_appModuleState;

struct DLL_MODULE {
    AFX_MODULE_STATE state;
    DLL_MODULE* pNext;
};
// Singly linked list with the newest attached library at the head; each node is allocated by
// AfxDllAttach and deleted only after RemoveDllModule unlinks it.
static DLL_MODULE* g_pDllModules = NULL;

// Application objects in order of construction, until a module claims them.
enum { kMaxPendingApps = 16 };
// Filled in construction order; constructors beyond the sixteenth are not recorded, so
// AfxDllAttach cannot find them.
static CWinApp* g_pendingApps[kMaxPendingApps];
static int g_nPendingApps = 0;

static void ForgetPendingApp(CWinApp* pApp)
{
    // Removes only the first match and shifts the rest down, keeping construction order so the
    // last entry stays the newest object.
    for (int i = 0; i < g_nPendingApps; i++)
        if (g_pendingApps[i] == pApp)
        {
            for (int j = i + 1; j < g_nPendingApps; j++)
                g_pendingApps[j - 1] = g_pendingApps[j];
            g_nPendingApps--;
            return;
        }
}

AFX_MODULE_STATE* AfxGetModuleState()
{
    AFX_MODULE_STATE* pState = g_pCurrentModuleState;
    // Filled lazily for the program's state only, so calls made before AfxWinInit still get the
    // executable's handle; a library's state has its handles set when it is created.
    if (pState->m_hCurrentInstanceHandle == NULL && !pState->m_bDLL)
    {
        pState->m_hCurrentInstanceHandle = ::GetModuleHandleA(NULL);
        pState->m_hCurrentResourceHandle = pState->m_hCurrentInstanceHandle;
    }
    return pState;
}

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
CWinThread* AFXAPI AfxGetThread() { return AfxGetApp(); }
HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource; }
BOOL AFXAPI AfxIsModuleDll() { return AfxGetModuleState()->m_bDLL; }

CWnd* AFXAPI AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL ? pThread->GetMainWnd() : NULL;
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    // The current resource handle wins; the application's instance is tried next only when it
    // differs, and when neither has the resource the current handle is still returned.
    if (::FindResourceA(hInst, lpszName, lpszType) != NULL)
        return hInst;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_hInstance != NULL && pApp->m_hInstance != hInst &&
        ::FindResourceA(pApp->m_hInstance, lpszName, lpszType) != NULL)
        return pApp->m_hInstance;
    return hInst;
}

BOOL AfxLoadString(UINT nID, LPSTR lpszBuf, UINT nMaxBuf)
{
    // String resources are stored in blocks of sixteen, so the block id is nID/16 + 1; for example
    // nID 100 gives 100 >> 4 = 6, block 7.
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE((nID >> 4) + 1), RT_STRING);
    int n = ::LoadStringA(hInst, nID, lpszBuf, (int)nMaxBuf);
    if (n <= 0)
    {
        // Leaves an empty string on failure so callers may use the buffer either way, unless the
        // buffer has no room at all.
        if (nMaxBuf > 0)
            lpszBuf[0] = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CString::LoadString(UINT nID)
{
    char sz[4096];
    if (!AfxLoadString(nID, sz, sizeof sz))
    {
        Empty();
        return FALSE;
    }
    *this = sz;
    return TRUE;
}

LPCSTR AFXAPI AfxGetAppName()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_pszAppName != NULL)
        return pApp->m_pszAppName;
    // Thread-local so each thread's returned pointer stays valid and is not overwritten by another
    // thread's call.
    static thread_local char szName[MAX_PATH];
    char szPath[MAX_PATH];
    // Only reached when there is no application name; a failed module lookup yields an empty
    // string, not NULL.
    if (::GetModuleFileNameA(AfxGetInstanceHandle(), szPath, MAX_PATH) == 0)
        return "";
    const char* pszName = szPath;
    for (const char* p = szPath; *p; p++)
        if (*p == '\\' || *p == '/')
            pszName = p + 1;
    lstrcpynA(szName, pszName, MAX_PATH);
    // Cuts at the last dot only, so "Demo.exe" gives "Demo" and "a.b.exe" gives "a.b"; a name
    // without a dot is kept whole.
    for (char* p = szName + lstrlenA(szName); p > szName; p--)
        if (p[-1] == '.')
        {
            p[-1] = 0;
            break;
        }
    return szName;
}

void AFXAPI AfxEnableControlContainer() {}

void AFXAPI AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

// ---- the thread's loop ----------------------------------------------------------------

CWinThread::CWinThread()
    : m_pMainWnd(NULL), m_pActiveWnd(NULL), m_bAutoDelete(FALSE), m_hThread(NULL), m_nThreadID(0), m_msgCur(),
      m_msgPrev()
{
}

CWinThread::~CWinThread() {}
CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }
BOOL CWinThread::InitInstance() { return FALSE; }
BOOL CWinThread::PreTranslateMessage(MSG* pMsg) { return AfxInternalPreTranslateMessage(pMsg); }
BOOL CWinThread::PumpMessage() { return AfxInternalPumpMessage(); }
BOOL CWinThread::IsIdleMessage(MSG* pMsg) { return AfxInternalIsIdleMessage(pMsg); }

BOOL CWinThread::OnIdle(LONG)
{
    AfxDeleteTempMaps();
    return FALSE;  // no more idle work: wait for the next message
}

// The exit code posted with the quit message, which ends up as wParam of the thread state's
// current message.
int CWinThread::ExitInstance() { return (int)AfxGetThreadState()->m_msgCur.wParam; }

int CWinThread::Run()
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    MSG* pMsg = &AfxGetThreadState()->m_msgCur;
    for (;;)
    {
        // Idle work runs only while the queue is empty, with the count rising from zero; since the
        // base OnIdle returns FALSE, it runs once per idle phase before the loop blocks in
        // GetMessage.
        while (bIdle && !::PeekMessageA(pMsg, NULL, 0, 0, PM_NOREMOVE))
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        do
        {
            // PumpMessage returns FALSE only on the quit message, whose copy is kept in m_msgCur
            // before ExitInstance supplies the return code.
            if (!PumpMessage())
            {
                m_msgCur = *pMsg;
                return ExitInstance();
            }
            // Drains every queued message; any message counting as activity re-arms idle
            // processing with the count reset to zero.
            if (IsIdleMessage(pMsg))
            {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(pMsg, NULL, 0, 0, PM_NOREMOVE));
    }
}

BOOL AfxPreTranslateMessage(MSG* pMsg)
{
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL ? pThread->PreTranslateMessage(pMsg) : AfxInternalPreTranslateMessage(pMsg);
}

BOOL AfxPumpMessage()
{
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL ? pThread->PumpMessage() : AfxInternalPumpMessage();
}

BOOL AfxInternalPumpMessage()
{
    MSG* pMsg = &AfxGetThreadState()->m_msgCur;
    if (!::GetMessageA(pMsg, NULL, 0, 0))
        return FALSE;
    // WM_KICKIDLE only wakes the loop and is never translated or dispatched; a message claimed by
    // pre-translation is not dispatched either.
    if (pMsg->message != WM_KICKIDLE && !AfxPreTranslateMessage(pMsg))
    {
        ::TranslateMessage(pMsg);
        ::DispatchMessageA(pMsg);
    }
    return TRUE;
}

// Offers a message to the windows it is for, innermost first up to the
// top-level window, then to the main window when it went elsewhere.
static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Climbs the parent chain from the target window, asking only windows that already have a
    // permanent object; it stops at hWndStop or at the first window without the child style.
    for (HWND hWnd = pMsg->hwnd; hWnd != NULL; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd != NULL && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop || !(::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

BOOL AfxInternalPreTranslateMessage(MSG* pMsg)
{
    if (pMsg->hwnd == NULL)
        return FALSE;  // thread messages have no window to go to
    // With no main window, hWndStop is NULL and the walk ends at the first top-level window.
    CWnd* pMainWnd = AfxGetMainWnd();
    HWND hWndMain = pMainWnd != NULL ? pMainWnd->m_hWnd : NULL;
    if (WalkPreTranslateTree(hWndMain, pMsg))
        return TRUE;
    if (hWndMain != NULL)
    {
        // FromHandle may make a temporary object here, which the idle cleanup later deletes.
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        CWnd* pTop = pWnd != NULL ? pWnd->GetTopLevelParent() : NULL;
        // Messages for windows outside the main window's tree, such as a modeless top-level
        // window, also get one offer to the main window.
        if (pTop == NULL || pTop->m_hWnd != hWndMain)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL AfxInternalIsIdleMessage(MSG* pMsg)
{
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    if (pMsg->message == WM_MOUSEMOVE)
    {
        // A mouse move to where the mouse already was is no activity.
        if (ts->m_nMsgLast == WM_MOUSEMOVE && ts->m_ptCursorLast.x == pMsg->pt.x &&
            ts->m_ptCursorLast.y == pMsg->pt.y)
            return FALSE;
        ts->m_ptCursorLast = pMsg->pt;
    }
    ts->m_nMsgLast = pMsg->message;
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

// ---- exceptions that reach a window procedure ----------------------------------------

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg)
{
    // Returning -1 from WM_CREATE makes the window's creation fail.
    if (pMsg->message == WM_CREATE)
        return -1;  // the window is not created
    if (pMsg->message == WM_PAINT)
    {
        ::ValidateRect(pMsg->hwnd, NULL);  // no endless repainting
        return 0;
    }
    UINT nIDP = AFX_IDP_INTERNAL_FAILURE;
    // A WM_COMMAND with no control handle came from a menu or accelerator, so the command-failure
    // text is used.
    if (pMsg->message == WM_COMMAND && pMsg->lParam == 0)
        nIDP = AFX_IDP_COMMAND_FAILURE;
    // Checked after nIDP is chosen, so user exceptions are silent for every message.
    if (e->IsKindOf(RUNTIME_CLASS(CUserException)))
        return 0;  // the user has been told already
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        e->ReportError(MB_ICONEXCLAMATION | MB_SYSTEMMODAL, AFX_IDP_FAILED_MEMORY_ALLOC);
    else
        e->ReportError(MB_ICONSTOP, nIDP);
    return 0;
}

void AfxReportWndProcException(CException* e, const MSG* pMsg, LRESULT* pResult)
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL)
    {
        *pResult = pThread->ProcessWndProcException(e, pMsg);
        return;
    }
    // Used when no application exists; the qualified call runs the base handling directly.
    CWinThread fallback;
    *pResult = fallback.CWinThread::ProcessWndProcException(e, pMsg);
}

// ---- the application object -----------------------------------------------------------

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(NULL), m_hInstance(NULL), m_hPrevInstance(NULL), m_lpCmdLine(NULL), m_nCmdShow(0),
      m_pszExeName(NULL), m_pszRegistryKey(NULL), m_pszProfileName(NULL)
{
    if (lpszAppName != NULL)
        m_pszAppName = lstrcpyA(new char[lstrlenA(lpszAppName) + 1], lpszAppName);
    // The program's object becomes the application at once; a library's is
    // claimed by the library's start-up (AfxDllAttach).
    if (g_appModuleState.m_pCurrentWinApp == NULL)
        g_appModuleState.m_pCurrentWinApp = this;
    if (g_nPendingApps < kMaxPendingApps)
        g_pendingApps[g_nPendingApps++] = this;
}

CWinApp::~CWinApp()
{
    // Clears every reference to this object so AfxGetApp never returns a destroyed application.
    ForgetPendingApp(this);
    if (g_appModuleState.m_pCurrentWinApp == this)
        g_appModuleState.m_pCurrentWinApp = NULL;
    for (DLL_MODULE* p = g_pDllModules; p != NULL; p = p->pNext)
        if (p->state.m_pCurrentWinApp == this)
            p->state.m_pCurrentWinApp = NULL;
    delete[] m_pszAppName;
    delete[] m_pszExeName;
}

void CWinApp::SetCurrentHandles()
{
    char szPath[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(m_hInstance, szPath, MAX_PATH);
    // Terminates the path even when it fills the buffer, e.g. n == MAX_PATH puts the terminator at
    // index MAX_PATH-1.
    szPath[n < MAX_PATH ? n : MAX_PATH - 1] = 0;
    const char* pszName = szPath;
    for (const char* p = szPath; *p; p++)
        if (*p == '\\' || *p == '/')
            pszName = p + 1;
    char* pszExe = lstrcpyA(new char[lstrlenA(pszName) + 1], pszName);
    for (char* p = pszExe + lstrlenA(pszExe); p > pszExe; p--)
        if (p[-1] == '.')
        {
            p[-1] = 0;
            break;
        }
    // Freed only after the new name is built, so calling this twice replaces the name without
    // leaking.
    delete[] m_pszExeName;
    m_pszExeName = pszExe;
    if (m_pszAppName == NULL)
    {
        // The title from the string table, else the module's name.
        char szTitle[256];
        if (AfxLoadString(AFX_IDS_APP_TITLE, szTitle, sizeof szTitle))
            m_pszAppName = lstrcpyA(new char[lstrlenA(szTitle) + 1], szTitle);
        else
            m_pszAppName = lstrcpyA(new char[lstrlenA(m_pszExeName) + 1], m_pszExeName);
    }
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }
int CWinApp::Run() { return CWinThread::Run(); }
BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }
BOOL CWinApp::Enable3dControls() { return TRUE; }  // the system's controls are three-dimensional already
BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const
{
    return ::LoadIconA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }
HICON CWinApp::LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIconA(NULL, lpszIconName); }

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT)
{
    HWND hWndTop;
    HWND hWnd = CWnd::GetSafeOwner_(NULL, &hWndTop);
    // Adds a default icon only when none was given: exclamation for OK and OK/Cancel, question for
    // Yes/No and Yes/No/Cancel.
    if ((nType & MB_ICONMASK) == 0)
        switch (nType & MB_TYPEMASK)
        {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        }
    int nResult = ::MessageBoxA(hWnd, lpszPrompt, m_pszAppName, nType);
    // GetSafeOwner_ fills hWndTop; when it is not NULL that window is enabled again once the box
    // closes.
    if (hWndTop != NULL)
        ::EnableWindow(hWndTop, TRUE);
    return nResult;
}

int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    // Without an application, the title falls back to the module's file name.
    HWND hWndTop;
    HWND hWnd = CWnd::GetSafeOwner_(NULL, &hWndTop);
    int nResult = ::MessageBoxA(hWnd, lpszText, AfxGetAppName(), nType);
    if (hWndTop != NULL)
        ::EnableWindow(hWndTop, TRUE);
    return nResult;
}

// The framework's own texts, for the ids that no string table provides.
static LPCSTR FrameworkText(UINT nID)
{
    switch (nID)
    {
    case AFX_IDP_INTERNAL_FAILURE: return "An unsupported operation was attempted.";
    case AFX_IDP_COMMAND_FAILURE: return "Command failed.";
    case AFX_IDP_FAILED_MEMORY_ALLOC: return "Out of memory.";
    case AFX_IDP_NO_ERROR_AVAILABLE: return "No error message is available.";
    default: return NULL;
    }
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    char sz[512];
    // Lookup order is the string table, then the framework's texts, then an empty prompt.
    if (!AfxLoadString(nIDPrompt, sz, sizeof sz))
    {
        LPCSTR psz = FrameworkText(nIDPrompt);
        lstrcpynA(sz, psz != NULL ? psz : "", sizeof sz);
    }
    // A help id of -1 means the prompt id doubles as the help id.
    if (nIDHelp == (UINT)-1)
        nIDHelp = nIDPrompt;
    return AfxMessageBox(sz, nType, nIDHelp);
}

int CException::ReportError(UINT nType, UINT nMessageID)
{
    char szErrorMessage[512];
    UINT nHelpContext = 0;
    if (GetErrorMessage(szErrorMessage, sizeof szErrorMessage, &nHelpContext))
        return AfxMessageBox(szErrorMessage, nType, nHelpContext);
    // Uses the exception's own text first, then nMessageID, and the no-error text when that is
    // zero.
    return AfxMessageBox(nMessageID != 0 ? nMessageID : (UINT)AFX_IDP_NO_ERROR_AVAILABLE, nType, 0);
}

// ---- start and end --------------------------------------------------------------------------

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    // Always fills the program's state, not the current one, even during a library's start-up.
    AFX_MODULE_STATE* pState = &g_appModuleState;
    pState->m_hCurrentInstanceHandle = hInstance;
    pState->m_hCurrentResourceHandle = hInstance;
    CWinApp* pApp = pState->m_pCurrentWinApp;
    if (pApp != NULL)
    {
        ForgetPendingApp(pApp);  // claimed by the program
        pApp->m_hInstance = hInstance;
        pApp->m_hPrevInstance = hPrevInstance;
        pApp->m_lpCmdLine = lpCmdLine;
        pApp->m_nCmdShow = nCmdShow;
        pApp->SetCurrentHandles();
    }
    return TRUE;
}

void AFXAPI AfxWinTerm() { AfxDeleteTempMaps(); }

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    int nReturnCode = -1;
    // Read before AfxWinInit, which fills in this object's handles and command line.
    CWinApp* pApp = AfxGetApp();
    if (AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) && pApp != NULL && pApp->InitApplication())
    {
        // When InitInstance fails, any main window it made is destroyed and ExitInstance gives the
        // code instead of Run.
        if (!pApp->InitInstance())
        {
            if (pApp->m_pMainWnd != NULL)
                pApp->m_pMainWnd->DestroyWindow();
            nReturnCode = pApp->ExitInstance();
        }
        else
            nReturnCode = pApp->Run();
    }
    // Runs whether or not start-up succeeded.
    AfxWinTerm();
    return nReturnCode;
}

// ---- shared libraries with an application object ------------------------------------------

static DLL_MODULE* RemoveDllModule(HINSTANCE hInstance)
{
    // Walks the links by address so the head and inner nodes are unlinked the same way; the caller
    // owns the returned node.
    for (DLL_MODULE** pp = &g_pDllModules; *pp != NULL; pp = &(*pp)->pNext)
        if ((*pp)->state.m_hCurrentInstanceHandle == hInstance)
        {
            DLL_MODULE* pModule = *pp;
            *pp = pModule->pNext;
            return pModule;
        }
    return NULL;
}

BOOL AFXAPI AfxDllAttach(HINSTANCE hInstance)
{
    // The newest unclaimed application object was made by this library's
    // static initialisation, which the loader ran just before.
    CWinApp* pApp = g_nPendingApps > 0 ? g_pendingApps[g_nPendingApps - 1] : NULL;
    if (pApp != NULL)
    {
        ForgetPendingApp(pApp);
        // When this library's object was constructed first it was also taken as the program's
        // application, which is undone here.
        if (g_appModuleState.m_pCurrentWinApp == pApp)
            g_appModuleState.m_pCurrentWinApp = NULL;
    }
    // Registered even without an application object so AfxDllDetach finds the handle later.
    DLL_MODULE* pModule = new DLL_MODULE{{pApp, hInstance, hInstance, TRUE}, g_pDllModules};
    g_pDllModules = pModule;
    if (pApp == NULL)
        return TRUE;

    AFX_MODULE_STATE* pPrev = g_pCurrentModuleState;
    // While this library's code runs, AfxGetApp and the handle functions answer for the library.
    g_pCurrentModuleState = &pModule->state;
    pApp->m_hInstance = hInstance;
    pApp->SetCurrentHandles();
    BOOL bResult = pApp->InitInstance();
    if (!bResult)
        pApp->ExitInstance();
    // The previous state is restored before a failed library's node is unlinked and freed.
    g_pCurrentModuleState = pPrev;
    if (!bResult)
        delete RemoveDllModule(hInstance);
    return bResult;
}

void AFXAPI AfxDllDetach(HINSTANCE hInstance)
{
    DLL_MODULE* pModule = RemoveDllModule(hInstance);
    // A handle that was never attached, or whose start-up failed, is ignored.
    if (pModule == NULL)
        return;
    if (CWinApp* pApp = pModule->state.m_pCurrentWinApp)
    {
        AFX_MODULE_STATE* pPrev = g_pCurrentModuleState;
        // ExitInstance runs under the library's own state, as InitInstance did.
        g_pCurrentModuleState = &pModule->state;
        pApp->ExitInstance();
        g_pCurrentModuleState = pPrev;
    }
    delete pModule;
}
