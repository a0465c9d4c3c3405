// Command targets: message maps and command routing.
#include "afximpl.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CUserException, CException)

CCmdTarget::CCmdTarget() {}
CCmdTarget::~CCmdTarget() {}

// The root of every map chain has no base map.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    // The list holds only the end marker, so a lookup here finds nothing, and the null base map in
    // the next line ends the chain walk in OnCmdMsg.
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {{0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0, NULL}};
    static const AFX_MSGMAP messageMap = {NULL, &_messageEntries[0]};
    return &messageMap;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

static const AFX_MSGMAP_ENTRY* FindCommandEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                UINT nID)
{
    // Entries are scanned in order up to the AfxSig_end marker; the first one matching message,
    // code and an ID within nID..nLastID wins, so earlier entries shadow later ones with
    // overlapping ranges.
    for (; lpEntry->nSig != AfxSig_end; lpEntry++)
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID &&
            nID <= lpEntry->nLastID)
            return lpEntry;
    return NULL;
}

static BOOL DispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra,
                           UINT_PTR nSig)
{
    // The signature decides how the stored pointer is cast and called; an unknown signature counts
    // as not handled.
    switch (nSig)
    {
    case AfxSig_vv:
        (pTarget->*pfn)();
        return TRUE;
    case AfxSig_vw:
        (pTarget->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(pfn))(nID);
        return TRUE;
    case AfxSig_bv:
        // Here the handler's own return value tells whether the command was taken.
        return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)()>(pfn))();
    case AfxSig_cmdui:
    {
        CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call, so a handler that sets m_bContinueRouting makes this return
        // FALSE and routing goes on.
        pCmdUI->m_bContinueRouting = FALSE;
        (pTarget->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(pfn))(pCmdUI);
        return !pCmdUI->m_bContinueRouting;
    }
    default:
        return FALSE;
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Walks from the most derived map through its bases; only WM_COMMAND entries are searched,
    // with nCode as the notification code.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != NULL;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL)
    {
        const AFX_MSGMAP_ENTRY* lpEntry = FindCommandEntry(pMap->lpEntries, WM_COMMAND, (UINT)nCode, nID);
        if (lpEntry == NULL)
            continue;
        if (pHandlerInfo != NULL)
        {
            // only asked whether a handler exists
            pHandlerInfo->pTarget = this;
            pHandlerInfo->pmf = lpEntry->pfn;
            return TRUE;
        }
        // The first map with a matching entry decides; if its handler declines, base maps are not
        // tried.
        return DispatchCmdMsg(this, nID, nCode, lpEntry->pfn, pExtra, lpEntry->nSig);
    }
    return FALSE;
}

// ---- command user interface -------------------------------------------------------

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(NULL), m_pSubMenu(NULL), m_pOther(NULL), m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE), m_nIndexMax(0)
{
}

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;  // popups stay as they are
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    }
    else if (m_pOther != NULL)
        m_pOther->EnableWindow(bOn);
    // Set even when no menu item or window was touched, so DoUpdate can see that a handler
    // answered.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    }
    else if (m_pOther != NULL)
        m_pOther->SendMessage(BM_SETCHECK, nCheck);
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        // Only the grayed, disabled and checked bits are kept; ModifyMenu replaces the item, so
        // without them the new text would reset its state.
        UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        ::ModifyMenuA(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
    }
    else if (m_pOther != NULL)
        m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    m_bEnableChanged = FALSE;
    // First pass: run the update handler, with this object passed as pExtra.
    BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, NULL);
    // If no handler called Enable, the item is enabled only when a command handler exists; passing
    // handler info only looks the handler up and runs nothing.
    if (bDisableIfNoHndler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info = {NULL, NULL};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bResult;
}

// The exception is thrown as a pointer from new, so catchers release it with Delete, as the dialog
// code does.
void AfxThrowUserException() { throw new CUserException; }
