// Windows: the handle map, creation, the window procedure and message-map
// dispatch, and the window operations.
#include "afximpl.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// Like wndTop, these carry only the pseudo-handles SetWindowPos takes as an insertion point;
// IsInsertionConstant keeps ~CWnd from destroying or detaching them.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL), m_nFlags(0), m_nModalResult(0), m_pfnSuper(NULL), m_hWndOwner(NULL) {}

// Stores the handle without registering it in the map.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_nFlags(0), m_nModalResult(0), m_pfnSuper(NULL), m_hWndOwner(NULL) {}

static BOOL IsInsertionConstant(const CWnd* p)
{
    return p == &CWnd::wndTop || p == &CWnd::wndBottom || p == &CWnd::wndTopMost ||
           p == &CWnd::wndNoTopMost;
}

CWnd::~CWnd()
{
    if (m_hWnd != NULL && !IsInsertionConstant(this))
    {
        // The derived parts are gone: only this class's handling sees the
        // destruction messages.
        if (afxMapHWND()->LookupPermanent(m_hWnd) == this && ::IsWindow(m_hWnd))
            DestroyWindow();
        // Still set when this object was not the permanent owner or the window was already gone;
        // detaching then removes any entry this object owns.
        if (m_hWnd != NULL)
            Detach();
    }
}

// ---- the handle map ---------------------------------------------------------------

CWnd* PASCAL CWnd::FromHandle(HWND hWnd) { return static_cast<CWnd*>(afxMapHWND()->FromHandle(hWnd)); }

// Looks only at permanent entries and never builds a wrapper, so NULL means no object is attached.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    return hWnd == NULL ? NULL : static_cast<CWnd*>(afxMapHWND()->LookupPermanent(hWnd));
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (hWndNew == NULL || m_hWnd != NULL)
        return FALSE;
    m_hWnd = hWndNew;
    // Registering makes AfxWndProc route this window's messages to this object.
    afxMapHWND()->SetPermanent(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd != NULL)
    {
        CHandleMap* pMap = afxMapHWND();
        // Only the owning object removes the entry, so detaching a temporary or second wrapper
        // keeps the owner registered.
        if (pMap->LookupPermanent(hWnd) == this)
            pMap->RemoveHandle(hWnd);
        m_hWnd = NULL;
    }
    // Cleared even when no handle was held, so DefWindowProc no longer calls a saved procedure.
    m_pfnSuper = NULL;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // From here the window's messages go to AfxWndProc, which finds this object through the entry
    // Attach made.
    WNDPROC oldProc = (WNDPROC)::SetWindowLongA(hWnd, GWL_WNDPROC, (LONG)(LONG_PTR)AfxWndProc);
    if (oldProc == NULL)
    {
        Detach();  // a window of another process cannot be subclassed
        return FALSE;
    }
    // A window that already uses AfxWndProc keeps m_pfnSuper NULL, so DefWindowProc goes to
    // DefWindowProcA instead of calling back into AfxWndProc.
    if (oldProc != AfxWndProc)
        m_pfnSuper = oldProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, (int)nID);
    // pParent must not be NULL; a missing control gives FALSE without subclassing anything.
    return hWndControl != NULL && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow()
{
    // Only a procedure that SubclassWindow saved is put back.
    if (m_pfnSuper != NULL)
        ::SetWindowLongA(m_hWnd, GWL_WNDPROC, (LONG)(LONG_PTR)m_pfnSuper);
    return Detach();
}

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

// ---- creation -----------------------------------------------------------------------

void AFXAPI AfxHookWindowCreate(CWnd* pWnd) { AfxGetThreadState()->m_pWndInit = pWnd; }

// Returns FALSE and clears the hook when the hooked window never reached AfxWndProc; TRUE when
// AfxWndProc has already taken it.
BOOL AFXAPI AfxUnhookWindowCreate()
{
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    if (ts->m_pWndInit != NULL)
    {
        ts->m_pWndInit = NULL;
        return FALSE;  // the window never reached the framework
    }
    return TRUE;
}

BOOL AfxRegisterClass(WNDCLASSA* lpWndClass)
{
    WNDCLASSA wc;
    // A class already registered for this instance counts as success, so repeated calls do not
    // register twice.
    if (::GetClassInfoA(lpWndClass->hInstance, lpWndClass->lpszClassName, &wc))
        return TRUE;
    return ::RegisterClassA(lpWndClass) != 0;
}

LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // Per thread and overwritten by the next call on the same thread, so a caller that needs the
    // name later must copy it.
    static thread_local char szName[96];
    HINSTANCE hInst = AfxGetInstanceHandle();
    // The name holds the instance, the style and any handles in hex, so equal arguments reuse one
    // registered class: instance 400000 with style 8 and no handles gives "Afx:400000:8".
    if (hCursor == NULL && hbrBackground == NULL && hIcon == NULL)
        wsprintfA(szName, "Afx:%x:%x", (UINT)(UINT_PTR)hInst, nClassStyle);
    else
        wsprintfA(szName, "Afx:%x:%x:%x:%x:%x", (UINT)(UINT_PTR)hInst, nClassStyle, (UINT)(UINT_PTR)hCursor,
                  (UINT)(UINT_PTR)hbrBackground, (UINT)(UINT_PTR)hIcon);
    WNDCLASSA wc = {};
    wc.style = nClassStyle;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = hInst;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = szName;
    if (!AfxRegisterClass(&wc))
        return NULL;
    return szName;
}

static const char kAfxWnd[] = "AfxWnd42";

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Only a window with no class named gets the framework's default class, registered on first
    // use for this instance.
    if (cs.lpszClass == NULL)
    {
        WNDCLASSA wc = {};
        // CS_DBLCLKS lets the window receive double-click messages.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = kAfxWnd;
        if (!AfxRegisterClass(&wc))
            return FALSE;
        cs.lpszClass = kAfxWnd;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCT cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = (LONG)dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // A rejected create still calls PostNcDestroy, as the later failure path does when the window
    // never reached the framework.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }

    AFX_THREAD_STATE* ts = AfxGetThreadState();
    // The previous hook is saved and put back, so a window created while another is being created
    // does not lose the outer hook.
    CWnd* pOldInit = ts->m_pWndInit;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // AfxWndProc clears the hook when it attaches; if it still names this object, the window's
    // class does not use AfxWndProc.
    BOOL bNeverAttached = ts->m_pWndInit == this;
    ts->m_pWndInit = pOldInit;
    if (!bNeverAttached)
        return hWnd != NULL;  // when creation failed the object may be gone already
    if (hWnd != NULL)
    {
        // A class of the system (a control): take the window over now.
        if (SubclassWindow(hWnd))
            return TRUE;
        ::DestroyWindow(hWnd);
    }
    // Reached when the window could not be created or could not be subclassed.
    PostNcDestroy();
    return FALSE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // A rect of (10, 20, 110, 70) gives x 10, y 20, width 100 and height 50.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : NULL,
                    (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // Create always makes a child window, and the create context travels as the creation
    // parameter.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID,
                    (LPVOID)pContext);
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == NULL)
        return FALSE;
    // Checked before destroying, because afterwards a permanent object may have been deleted in
    // PostNcDestroy and must not be touched.
    BOOL bPermanent = afxMapHWND()->LookupPermanent(m_hWnd) == this;
    BOOL bResult = ::DestroyWindow(m_hWnd);
    // A permanent object was detached by WM_NCDESTROY and may be gone now.
    if (!bPermanent)
        Detach();
    return bResult;
}

// The default cleanup does nothing; an override may delete the object, after which none of its
// members may be used.
void CWnd::PostNcDestroy() {}

// ---- the window procedure -------------------------------------------------------------

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == NULL)
    {
        // The first message of a window the framework is creating.
        AFX_THREAD_STATE* ts = AfxGetThreadState();
        pWnd = ts->m_pWndInit;
        // A hooked object that already has a window does not take a second one; the message goes
        // to the system default.
        if (pWnd == NULL || pWnd->m_hWnd != NULL)
            return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
        // Clearing the hook before attaching tells CreateEx the window reached the framework and
        // keeps later windows from attaching to the same object.
        ts->m_pWndInit = NULL;
        pWnd->Attach(hWnd);
    }
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    AFX_THREAD_STATE* ts = AfxGetThreadState();
    // The previous message and window are saved so that a message sent while another is being
    // handled leaves the outer dispatch's state intact once it returns.
    MSG oldState = ts->m_lastSentMsg;
    CWnd* pOldCurrent = ts->m_pWndCurrent;
    ts->m_lastSentMsg.hwnd = hWnd;
    ts->m_lastSentMsg.message = nMsg;
    ts->m_lastSentMsg.wParam = wParam;
    // Default and the handlers read the message from here.
    ts->m_lastSentMsg.lParam = lParam;
    ts->m_pWndCurrent = pWnd;
    LRESULT lResult = 0;
    // A handler's exception ends here: it must not unwind through the system.
    try
    {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    }
    catch (CException* e)
    {
        // The report receives &lResult, and the message result is whatever it leaves there; the
        // exception is deleted here.
        AfxReportWndProcException(e, &ts->m_lastSentMsg, &lResult);
        e->Delete();
    }
    catch (...)
    {
        // Any other exception is reported through a local CException, so the window procedure
        // still returns normally.
        CException e(FALSE);
        AfxReportWndProcException(&e, &ts->m_lastSentMsg, &lResult);
    }
    // Restored on both the normal and the exception path.
    ts->m_lastSentMsg = oldState;
    ts->m_pWndCurrent = pOldCurrent;
    return lResult;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    // The message map gets the first chance; unhandled messages fall through to the default
    // procedure.
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window hands unhandled messages to its original procedure.
    if (m_pfnSuper != NULL)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, nMsg, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, nMsg, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Uses the message being dispatched, not a handler's arguments: an OnSize override that calls
    // Default passes on the original wParam and lParam.
    const MSG& msg = AfxGetThreadState()->m_lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg)
{
    // The table ends at its AfxSig_end entry.
    for (; lpEntry->nSig != AfxSig_end; lpEntry++)
    {
        // Entries with nMessage 0xC000 match through the id stored at pnRegisteredMsg, and a
        // stored id of 0 matches nothing; other entries also need nCode and nID of 0, which skips
        // command and notification entries.
        if (lpEntry->nMessage == 0xC000)
        {
            if (lpEntry->pnRegisteredMsg != NULL && *lpEntry->pnRegisteredMsg == nMsg && nMsg != 0)
                return lpEntry;
        }
        else if (lpEntry->nMessage == nMsg && lpEntry->nCode == 0 && lpEntry->nID == 0)
            return lpEntry;
    }
    return NULL;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    // WM_COMMAND and WM_NOTIFY never reach the map lookup below; they take the command and
    // notification routes instead.
    if (message == WM_COMMAND)
    {
        // A handled command reports 1 as the message result.
        if (OnCommand(wParam, lParam))
        {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY)
    {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        // A notification without a header or a sender window is left unhandled.
        if (pNMHDR != NULL && pNMHDR->hwndFrom != NULL && OnNotify(wParam, lParam, &lResult))
        {
            *pResult = lResult;
            return TRUE;
        }
        return FALSE;
    }

    const AFX_MSGMAP_ENTRY* lpEntry = NULL;
    // The derived class's map is searched first and the walk stops at the first match, so a
    // derived handler hides a base one for the same message.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != NULL && lpEntry == NULL;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL)
        lpEntry = FindMessageEntry(pMap->lpEntries, message);
    if (lpEntry == NULL)
        return FALSE;

    // The stored pointer is cast according to its signature code, so each entry's handler must
    // have exactly the signature that code names.
    AFX_PMSGW pfn = (AFX_PMSGW)lpEntry->pfn;
    switch (lpEntry->nSig)
    {
    // Handlers that return void leave the message result at 0.
    case AfxSig_vv:
        (this->*pfn)();
        break;
    case AfxSig_vw:
        (this->*reinterpret_cast<void (CWnd::*)(UINT)>(pfn))((UINT)wParam);
        break;
    case AfxSig_bv:
        lResult = (this->*reinterpret_cast<BOOL (CWnd::*)()>(pfn))();
        break;
    case AfxSig_is:
        lResult = (this->*reinterpret_cast<int (CWnd::*)(LPCREATESTRUCT)>(pfn))((LPCREATESTRUCT)lParam);
        break;
    // LOWORD and HIWORD stay unsigned here, as fits sizes.
    case AfxSig_vwii:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, int, int)>(pfn))((UINT)wParam, LOWORD(lParam),
                                                                      HIWORD(lParam));
        break;
    // The short casts sign-extend: a LOWORD of 0xFFF6 becomes x = -10, so positions left of or
    // above the origin arrive negative.
    case AfxSig_vii:
        (this->*reinterpret_cast<void (CWnd::*)(int, int)>(pfn))((short)LOWORD(lParam), (short)HIWORD(lParam));
        break;
    // The low word of wParam is the state and the high word its flag; lParam's window is wrapped
    // through the map, possibly as a temporary.
    case AfxSig_vwWb:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, CWnd*, BOOL)>(pfn))(
            LOWORD(wParam), CWnd::FromHandle((HWND)lParam), (BOOL)HIWORD(wParam));
        break;
    case AfxSig_vPOS:
        (this->*reinterpret_cast<void (CWnd::*)(WINDOWPOS*)>(pfn))((WINDOWPOS*)lParam);
        break;
    // The returned handle becomes the message result.
    case AfxSig_hv:
        lResult = (LRESULT)(this->*reinterpret_cast<HCURSOR (CWnd::*)()>(pfn))();
        break;
    case AfxSig_bD:
        // The DC in wParam is wrapped through the map, usually as a temporary.
        lResult = (this->*reinterpret_cast<BOOL (CWnd::*)(CDC*)>(pfn))(CDC::FromHandle((HDC)wParam));
        break;
    case AfxSig_vwl:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, LPARAM)>(pfn))((UINT)wParam, lParam);
        break;
    // The point gets the same sign extension as AfxSig_vii.
    case AfxSig_vwp:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, CPoint)>(pfn))(
            (UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
        break;
    case AfxSig_vMwb:
        (this->*reinterpret_cast<void (CWnd::*)(CMenu*, UINT, BOOL)>(pfn))(
            CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), (BOOL)HIWORD(lParam));
        break;
    case AfxSig_bWCDS:
        lResult = (this->*reinterpret_cast<BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*)>(pfn))(
            CWnd::FromHandle((HWND)wParam), (COPYDATASTRUCT*)lParam);
        break;
    case AfxSig_vbw:
        (this->*reinterpret_cast<void (CWnd::*)(BOOL, UINT)>(pfn))((BOOL)wParam, (UINT)lParam);
        break;
    case AfxSig_vwww:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, UINT, UINT)>(pfn))((UINT)wParam, LOWORD(lParam),
                                                                        HIWORD(lParam));
        break;
    case AfxSig_lwl:
        lResult = (this->*reinterpret_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
        break;
    // The high word goes through short before widening, so a position of 0xFFFF arrives as
    // 0xFFFFFFFF rather than 65535.
    case AfxSig_vwwx:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, UINT, CWnd*)>(pfn))(
            LOWORD(wParam), (UINT)(short)HIWORD(wParam), CWnd::FromHandle((HWND)lParam));
        break;
    // An unknown signature counts as unhandled, so the default procedure runs.
    default:
        return FALSE;
    }
    *pResult = lResult;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // wParam packs the id in the low word and the code in the high word: 0x00010064 gives nID 100
    // and nCode 1.
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    int nCode = HIWORD(wParam);
    // A command with id 0 is ignored on both paths; without a control window the code is replaced,
    // so menu items and accelerators reach the same handler.
    if (hWndCtrl == NULL)
    {
        if (nID == 0)
            return FALSE;
        nCode = CN_COMMAND;  // a menu or accelerator command
    }
    else if (nID == 0)
        return FALSE;
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    UINT nID = (UINT)pNMHDR->idFrom;
    UINT nCode = pNMHDR->code;
    // Takes the first WM_NOTIFY entry with the same code whose range nID..nLastID contains the
    // sender's id, searching derived maps first; the result starts at 0 for the handler to set.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != NULL;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL)
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; e++)
            if (e->nMessage == WM_NOTIFY && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
            {
                *pResult = 0;
                (this->*reinterpret_cast<void (CWnd::*)(NMHDR*, LRESULT*)>((AFX_PMSGW)e->pfn))(pNMHDR, pResult);
                return TRUE;
            }
    return FALSE;
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Routing is left to CCmdTarget.
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// By default no message is filtered out.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    // bSaveAndValidate sets the direction: TRUE reads controls into members, FALSE writes members
    // into controls.
    CDataExchange dx(this, bSaveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (CUserException* e)
    {
        // A failed exchange, thrown by CDataExchange::Fail, ends the whole exchange with FALSE;
        // other exception types pass through.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// ---- default handlers ------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// Each default handler passes the saved original message to the default procedure and ignores its
// own arguments.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return (HCURSOR)Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return (BOOL)Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }

// The last message a window gets: the application ends with its main
// window, and the object lets go of the handle (and may delete itself).
void CWnd::OnNcDestroy()
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL)
    {
        if (pThread->m_pMainWnd == this)
        {
            // A DLL module does not post a quit message when its main window goes.
            if (!AfxIsModuleDll())
                AfxPostQuitMessage(0);
            pThread->m_pMainWnd = NULL;
        }
        if (pThread->m_pActiveWnd == this)
            pThread->m_pActiveWnd = NULL;
    }
    // A modal loop on a window that is gone cannot go on.
    if (m_nFlags & WF_CONTINUEMODAL)
    {
        m_nFlags &= ~WF_CONTINUEMODAL;
        // -1 becomes the value RunModalLoop returns.
        m_nModalResult = -1;
    }
    // Read before Default so that, when default handling left the procedure unchanged, the
    // original procedure can be put back before detaching.
    WNDPROC pfnWndProc = (WNDPROC)(LONG_PTR)::GetWindowLongA(m_hWnd, GWL_WNDPROC);
    Default();
    if ((WNDPROC)(LONG_PTR)::GetWindowLongA(m_hWnd, GWL_WNDPROC) == pfnWndProc && m_pfnSuper != NULL)
        ::SetWindowLongA(m_hWnd, GWL_WNDPROC, (LONG)(LONG_PTR)m_pfnSuper);
    // After Detach the map no longer routes this handle to the object.
    Detach();
    // Called last because an override may delete the object.
    PostNcDestroy();
}

// ---- modal loops ----------------------------------------------------------------------------

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int nResult)
{
    // The result is stored even when no loop is running.
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL)
    {
        m_nFlags &= ~WF_CONTINUEMODAL;
        if (m_hWnd != NULL)
            PostMessage(WM_NULL);  // wakes the loop when it waits for messages
    }
}

int CWnd::RunModalLoop(DWORD dwFlags)
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    // Showing on idle applies only if the window is hidden when the loop starts.
    BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND hWndParent = ::GetParent(m_hWnd);
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    // PeekMessageA fills the thread's current-message slot, which the checks below read.
    MSG* pMsg = &AfxGetThreadState()->m_msgCur;

    for (;;)
    {
        // Idle work while nothing is queued; then wait in GetMessage.
        while (bIdle && !::PeekMessageA(pMsg, NULL, 0, 0, PM_NOREMOVE))
        {
            // Idle steps run only while the queue is empty and idle work is armed.
            if (!ContinueModal())
                goto ExitModal;
            if (bShowIdle)
            {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            // WM_ENTERIDLE goes to the parent once per idle period, unless MLF_NOIDLEMSG is set.
            if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent != NULL && lIdleCount == 0)
                ::SendMessageA(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)m_hWnd);
            lIdleCount++;
            // Temporary objects may go only when no handler can hold one.
            if (AfxGetThreadState()->m_pWndCurrent == NULL)
                AfxDeleteTempMaps();
            // Idle work stays off until an idle-triggering message arms it again, so the loop does
            // not spin.
            bIdle = FALSE;
        }
        do
        {
            if (!ContinueModal())
                goto ExitModal;
            if (!AfxPumpMessage())
            {
                // WM_QUIT ends the loop and stays queued for the outer one.
                AfxPostQuitMessage((int)pMsg->wParam);
                m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
                return -1;
            }
            // Message 0x118 or a system keystroke also shows a hidden window early.
            if (bShowIdle && (pMsg->message == 0x118 || pMsg->message == WM_SYSKEYDOWN))
            {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            if (!ContinueModal())
                goto ExitModal;
            // Such messages arm idle work again and reset the WM_ENTERIDLE count.
            if (AfxInternalIsIdleMessage(pMsg))
            {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(pMsg, NULL, 0, 0, PM_NOREMOVE));
    }

ExitModal:
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    // The result EndModalLoop set, or -1 if the window was destroyed during the loop.
    return m_nModalResult;
}

// ---- attributes and operations ------------------------------------------------------------

DWORD CWnd::GetStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_EXSTYLE); }

static BOOL ModifyStyleImpl(HWND hWnd, int nStyleOffset, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = (DWORD)::GetWindowLongA(hWnd, nStyleOffset);
    // A style of 0x30 with 0x10 removed and 0x40 added gives 0x60.
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    // An unchanged style returns FALSE without writing or repositioning.
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, nStyleOffset, (LONG)dwNewStyle);
    // Extra flags such as a frame change are applied through SetWindowPos without moving, sizing,
    // reordering or activating.
    if (nFlags != 0)
        ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleImpl(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleImpl(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// An owner set through SetOwner wins; otherwise the parent stands in.
CWnd* CWnd::GetOwner() const { return m_hWndOwner != NULL ? CWnd::FromHandle(m_hWndOwner) : GetParent(); }
void CWnd::SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd != NULL ? pOwnerWnd->m_hWnd : NULL; }
CWnd* CWnd::GetParent() const { return CWnd::FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetTopLevelParent() const
{
    if (m_hWnd == NULL)
        return NULL;
    HWND hWnd = m_hWnd;
    // Climbs only while the window has WS_CHILD, so a popup's owner is not followed.
    while (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)
    {
        HWND hWndParent = ::GetParent(hWnd);
        if (hWndParent == NULL)
            break;
        hWnd = hWndParent;
    }
    return CWnd::FromHandle(hWnd);
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // pWndInsertAfter may be wndTop, wndBottom, wndTopMost or wndNoTopMost.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter != NULL ? pWndInsertAfter->m_hWnd : NULL, x, y, cx, cy,
                          nFlags);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    // (10, 20, 110, 70) moves the window to 10, 20 with a size of 100 by 50.
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
               bRepaint);
}

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }

// A RECT is laid out as two POINTs, top-left then bottom-right, so each corner is converted in
// turn.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, (LPPOINT)lpRect);
    ::ClientToScreen(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, (LPPOINT)lpRect);
    ::ScreenToClient(m_hWnd, ((LPPOINT)lpRect) + 1);
}

// Centres over the owner (or the given window) when it is visible and not
// minimized, else over the screen; the window is kept on the screen.
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    HWND hWndCenter = pAlternateOwner != NULL ? pAlternateOwner->m_hWnd : NULL;
    if (hWndCenter == NULL)
    {
        // With no window given, a child centres over its parent and a top-level window over its
        // owner.
        if (GetStyle() & WS_CHILD)
            hWndCenter = ::GetParent(m_hWnd);
        else
            hWndCenter = ::GetWindow(m_hWnd, GW_OWNER);
    }
    CRect rcDlg;
    GetWindowRect(&rcDlg);
    CRect rcArea(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    CRect rcCenter = rcArea;
    // A child is placed in its parent's client coordinates: the area is the parent's client rect,
    // and the client rect of a different centre window is mapped into them.
    if (GetStyle() & WS_CHILD)
    {
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        ::GetClientRect(hWndCenter != NULL ? hWndCenter : hWndParent, &rcCenter);
        if (hWndCenter != NULL && hWndCenter != hWndParent)
            for (int i = 0; i < 2; i++)
            {
                ::ClientToScreen(hWndCenter, ((LPPOINT)&rcCenter) + i);
                ::ScreenToClient(hWndParent, ((LPPOINT)&rcCenter) + i);
            }
    }
    else if (hWndCenter != NULL && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter))
        ::GetWindowRect(hWndCenter, &rcCenter);
    // A centre rect of (0, 0, 800, 600) and a window of 200 by 100 give x = 400 - 100 = 300 and y
    // = 300 - 50 = 250.
    int x = (rcCenter.left + rcCenter.right) / 2 - rcDlg.Width() / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - rcDlg.Height() / 2;
    // The right and bottom edges are clamped first, then left and top, so a window larger than the
    // area sticks to the left or top edge.
    if (x + rcDlg.Width() > rcArea.right) x = rcArea.right - rcDlg.Width();
    if (x < rcArea.left) x = rcArea.left;
    if (y + rcDlg.Height() > rcArea.bottom) y = rcArea.bottom - rcDlg.Height();
    if (y < rcArea.top) y = rcArea.top;
    ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

void CWnd::GetWindowText(CString& rString) const
{
    // GetBufferSetLength makes room for nLen characters plus a terminator, and ReleaseBuffer then
    // trims to what was actually copied.
    int nLen = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
    rString.ReleaseBuffer();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    // Returns the previous icon of that size.
    return (HICON)::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, (LPARAM)hIcon);
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    return (HICON)::SendMessageA(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD))
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, NULL, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// The wrapper is usually temporary, and the DC must still be given back through ReleaseDC.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->m_hDC); }
HDC CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return ::BeginPaint(m_hWnd, lpPaint); }
void CWnd::EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::SetActiveWindow() { return CWnd::FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* PASCAL CWnd::GetActiveWindow() { return CWnd::FromHandle(::GetActiveWindow()); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return CWnd::FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::SetFocus() { return CWnd::FromHandle(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetFocus() { return CWnd::FromHandle(::GetFocus()); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
CWnd* CWnd::GetDlgItem(int nID) const { return CWnd::FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const
{
    return (int)::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount);
}
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
// The CMenu keeps owning the menu after it is set on the window.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : NULL); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

CWnd* PASCAL CWnd::FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName)
{
    return CWnd::FromHandle(::FindWindowA(lpszClassName, lpszWindowName));
}

HWND PASCAL CWnd::GetSafeOwner_(HWND hParent, HWND* pWndTop)
{
    HWND hWnd = hParent;
    if (hWnd == NULL)
    {
        // The frame whose command is running, else the main window.
        CWnd* pCurrent = AfxGetThreadState()->m_pWndCurrent;
        CWnd* pTop = pCurrent != NULL ? pCurrent->GetTopLevelParent() : NULL;
        if (pTop != NULL && pTop->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            hWnd = pTop->m_hWnd;
        else if (CWnd* pMain = AfxGetMainWnd())
            hWnd = pMain->m_hWnd;
    }
    // Child windows are climbed to their first non-child ancestor.
    while (hWnd != NULL && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    HWND hWndTop = hWnd;
    // hWndTop ends as the last window reached by repeated GetParent calls.
    for (HWND hWndTemp = hWnd; hWndTemp != NULL; hWndTemp = ::GetParent(hWndTemp))
        hWndTop = hWndTemp;
    if (pWndTop != NULL)
    {
        // That window is disabled only when it is enabled and differs from hWnd, and it is
        // returned so the caller can enable it again; otherwise *pWndTop is NULL.
        if (hWndTop != NULL && ::IsWindowEnabled(hWndTop) && hWndTop != hWnd)
        {
            *pWndTop = hWndTop;
            ::EnableWindow(hWndTop, FALSE);
        }
        else
            *pWndTop = NULL;
    }
    return hWnd;
}

// ---- dialog data exchange -----------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(NULL)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    // m_pDlgWnd must have a window.
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (hWndCtrl == NULL)
        Fail();  // a binding to a control the template lacks
    // Remembered so Fail can put the focus on the control whose value was rejected.
    m_hWndLastControl = hWndCtrl;
    return hWndCtrl;
}

void CDataExchange::Fail()
{
    // Focus moves only when reading controls, the direction in which a value can be rejected.
    if (m_bSaveAndValidate && m_hWndLastControl != NULL)
        ::SetFocus(m_hWndLastControl);
    AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Subclasses only once; later exchanges leave an attached control alone.
    if (rControl.m_hWnd == NULL)
    {
        HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
        if (!rControl.SubclassWindow(hWndCtrl))
            pDX->Fail();
    }
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    // The check state passes through as the button's own value in both directions.
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0);
    else
        ::SendMessageA(hWndCtrl, BM_SETCHECK, (WPARAM)value, 0);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        // Sized as in CWnd::GetWindowText: room for nLen characters, then trimmed to what was
        // copied.
        int nLen = ::GetWindowTextLengthA(hWndCtrl);
        ::GetWindowTextA(hWndCtrl, value.GetBufferSetLength(nLen), nLen + 1);
        value.ReleaseBuffer();
    }
    else
        ::SetWindowTextA(hWndCtrl, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        // Text past 31 characters is cut off by GetWindowTextA.
        char sz[32];
        ::GetWindowTextA(hWndCtrl, sz, sizeof sz);
        // Accepts optional spaces, one sign, at least one digit and trailing spaces: " 42 " gives
        // 42 and "-7" gives -7, while "", "+" and "12a" fail.
        const char* p = sz;
        while (*p == ' ') p++;
        BOOL bNeg = *p == '-';
        if (bNeg || *p == '+') p++;
        if (*p < '0' || *p > '9')
            pDX->Fail();
        long long v = 0;
        for (; *p >= '0' && *p <= '9'; p++)
        {
            v = v * 10 + (*p - '0');
            // Checked after every digit, so v never grows far enough to overflow.
            if (v > 0x7fffffffLL)
                pDX->Fail();
        }
        while (*p == ' ') p++;
        if (*p != 0)
            pDX->Fail();
        // bNeg negates the accumulated magnitude.
        value = (int)(bNeg ? -v : v);
    }
    else
    {
        char sz[32];
        // The text of any int fits in the 32-byte buffer.
        wsprintfA(sz, "%d", value);
        ::SetWindowTextA(hWndCtrl, sz);
    }
}
