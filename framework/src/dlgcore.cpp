// Dialogs from templates: modal (the framework's own modal loop) and modeless.
#include "afximpl.h"

// The runtime class information is what lets AfxDlgProc's IsKindOf test recognise a dialog object.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(NULL), m_nIDHelp(0), m_pParentWnd(NULL) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_nIDHelp(0), m_pParentWnd(pParentWnd)
{
    // A numeric template ID doubles as the help ID; a template named by string leaves m_nIDHelp at
    // 0.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD((DWORD)(UINT_PTR)lpszTemplateName);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    // IsWindow guards against a handle whose window is already gone.
    if (m_hWnd != NULL && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// The dialog procedure of every framework dialog. The dialog manager calls
// it first with the dialog's early messages: that is where the object takes
// the window over, so that everything later goes through its message map.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM)
{
    // An attached window is found directly; otherwise the object waiting in the thread state
    // claims this handle once, and the slot is cleared so no later window takes it.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == NULL)
    {
        AFX_THREAD_STATE* ts = AfxGetThreadState();
        if (ts->m_pWndInit == NULL || ts->m_pWndInit->m_hWnd != NULL)
            return FALSE;
        pWnd = ts->m_pWndInit;
        ts->m_pWndInit = NULL;
        if (!pWnd->SubclassWindow(hWnd))
            return FALSE;
    }
    // FALSE hands every other message back to the dialog manager's default processing.
    if (nMsg != WM_INITDIALOG)
        return FALSE;
    CDialog* pDlg = pWnd->IsKindOf(RUNTIME_CLASS(CDialog)) ? static_cast<CDialog*>(pWnd) : NULL;
    if (pDlg == NULL)
        return TRUE;
    // Called from inside the dialog manager: nothing may unwind through it.
    try
    {
        // OnInitDialog's return value goes straight back to the dialog manager, which decides from
        // it whether to set the initial focus.
        return pDlg->OnInitDialog();
    }
    catch (CException* e)
    {
        LRESULT lResult = 0;
        MSG msg = {hWnd, nMsg, 0, 0, 0, {0, 0}};
        AfxReportWndProcException(e, &msg, &lResult);
        e->Delete();
    }
    catch (...)
    {
        // Exceptions not from the framework are reported through a stack object built not to
        // delete itself.
        CException e(FALSE);
        LRESULT lResult = 0;
        MSG msg = {hWnd, nMsg, 0, 0, 0, {0, 0}};
        AfxReportWndProcException(&e, &msg, &lResult);
    }
    // Reached only after an exception was reported.
    return TRUE;
}

BOOL CDialog::CreateIndirectFromResource(HWND hWndParent, BOOL)
{
    if (m_lpszTemplateName == NULL)
        return FALSE;
    HINSTANCE hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    HRSRC hResource = ::FindResourceA(hInst, m_lpszTemplateName, RT_DIALOG);
    if (hResource == NULL)
        return FALSE;
    HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
    LPCDLGTEMPLATE lpTemplate = hTemplate != NULL ? (LPCDLGTEMPLATE)::LockResource(hTemplate) : NULL;
    if (lpTemplate == NULL)
        return FALSE;

    // Templates may hold common controls: their classes must exist first.
    ::InitCommonControls();
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    // The previous hook target is saved and restored around creation, so a dialog created during
    // another window's creation does not lose the outer one.
    CWnd* pOldInit = ts->m_pWndInit;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpTemplate, hWndParent, AfxDlgProc, 0);
    // A pending slot means AfxDlgProc never claimed the window, so the object is attached here
    // instead; if that fails, the window is destroyed.
    BOOL bNeverAttached = ts->m_pWndInit == this;
    ts->m_pWndInit = pOldInit;
    if (bNeverAttached && hWnd != NULL && !SubclassWindow(hWnd))
    {
        ::DestroyWindow(hWnd);
        return FALSE;
    }
    // Success needs both a window and this object attached to it.
    return hWnd != NULL && m_hWnd != NULL;
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = LOWORD((DWORD)(UINT_PTR)lpszTemplateName);
    // With no parent given, the main window is used, but never the dialog itself.
    if (pParentWnd == NULL)
        pParentWnd = AfxGetMainWnd();
    if (pParentWnd == this)
        pParentWnd = NULL;
    m_pParentWnd = pParentWnd;
    return CreateIndirectFromResource(pParentWnd != NULL ? pParentWnd->m_hWnd : NULL, FALSE);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

INT_PTR CDialog::DoModal()
{
    // The owner: the given parent's top-level window, else the main window
    // (unless that is this dialog itself).
    HWND hWndParent = CWnd::GetSafeOwner_(m_pParentWnd != NULL ? m_pParentWnd->m_hWnd : NULL, NULL);
    BOOL bEnableParent = FALSE;
    // The owner is disabled only if it was enabled, and re-enabled later only in that case, so an
    // owner disabled elsewhere stays disabled.
    if (hWndParent != NULL && ::IsWindowEnabled(hWndParent))
    {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }

    // -1 stays the result when creation fails or an exception is caught.
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    try
    {
        if (CreateIndirectFromResource(hWndParent, TRUE))
        {
            // Tested again after creation, since OnInitDialog may already have called EndDialog,
            // as the base version does when UpdateData fails.
            if (m_nFlags & WF_CONTINUEMODAL)
            {
                DWORD dwFlags = MLF_SHOWONIDLE;
                if (GetStyle() & DS_NOIDLEMSG)
                    dwFlags |= MLF_NOIDLEMSG;
                RunModalLoop(dwFlags);
            }
            // Hidden first; it is destroyed only after the owner is enabled and activated again
            // below.
            if (m_hWnd != NULL)
                SetWindowPos(NULL, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    }
    catch (CException* e)
    {
        e->Delete();
        m_nModalResult = -1;
    }
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);

    if (bEnableParent)
        ::EnableWindow(hWndParent, TRUE);
    // Activation goes back to the owner before destruction, so the owner rather than some other
    // window becomes active.
    if (hWndParent != NULL && m_hWnd != NULL && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    // A framework modal loop is stopped with the result, and ::EndDialog is called in every case
    // for the dialog manager.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    // FALSE copies member values into the controls; a failure ends the dialog with -1.
    if (!UpdateData(FALSE))
    {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;  // the failing control has the focus
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Keyboard and mouse input for this dialog or its controls goes to the
// dialog manager (Tab, Enter, Esc ...) after the window's own chance.
BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // Only keyboard and mouse messages are candidates.
    if ((pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) &&
        (pMsg->message < WM_MOUSEFIRST || pMsg->message > WM_MOUSELAST))
        return FALSE;
    // Messages for windows outside this dialog are left alone, so another top-level window keeps
    // its keys.
    if (m_hWnd == NULL || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Only IDs 0x8000 to 0xEFFF go on to the thread: 0x8001 does, while IDOK and other control IDs
    // below 0x8000 stay with the dialog, as do IDs from 0xF000 up.
    if ((nCode != CN_COMMAND && nCode != (int)CN_UPDATE_COMMAND_UI) || nID < 0x8000 || nID >= 0xF000)
        return FALSE;
    // Commands (not control notifications) get a last chance at the application.
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL && pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
// lParam 1 tells the dialog manager that wParam is a window handle, not a direction.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, 1); }
void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
// The raw reply is returned, with the ID in the low word and a flag in the high word.
DWORD CDialog::GetDefID() const { return (DWORD)::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0); }
