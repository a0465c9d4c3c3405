// COXTaskbarIcon: the tooltip is the hidden window's text and the icon its
// small icon, so every shell call is built from what the window holds.
#include "OXTaskbarIcon.h"

// Keeps one notification-area icon in step with a hidden window: SetTooltipText and SetIcon store
// the text and small icon on that window, and Show, Refresh and Hide send them to the shell
// through NotifyShell as NIM_ADD, NIM_MODIFY or NIM_DELETE. m_bIconShown turns TRUE only after a
// successful add, so the setters refresh only a visible icon, and a second Show or Hide returns
// FALSE. Shell callbacks arrive as WM_TASKBARICON_NOTIFY in OnNotifyIcon.
IMPLEMENT_DYNAMIC(COXTaskbarIcon, CWnd)

BEGIN_MESSAGE_MAP(COXTaskbarIcon, CWnd)
    ON_MESSAGE(WM_TASKBARICON_NOTIFY, OnNotifyIcon)
END_MESSAGE_MAP()

COXTaskbarIcon::COXTaskbarIcon()
    : m_bIconShown(FALSE), m_nIconID(0)
{
}

// The icon goes before the window because the shell knows it by m_hWnd and m_nIconID.
COXTaskbarIcon::~COXTaskbarIcon()
{
    if (::IsWindow(m_hWnd))
    {
        if (m_bIconShown)
            Hide();
        DestroyWindow();
    }
}

BOOL COXTaskbarIcon::Create(UINT nIconID)
{
    m_nIconID = nIconID;
    LPCTSTR pszClass = AfxRegisterWndClass(CS_GLOBALCLASS | CS_CLASSDC, NULL, NULL, NULL);
    // Zero size, no style and no parent: the window is never shown and exists only to own the icon
    // and receive its callback.
    return CreateEx(0, pszClass, NULL, 0, 0, 0, 0, 0, NULL, NULL, NULL);
}

void COXTaskbarIcon::SetTooltipText(UINT nStringID, BOOL bRefresh)
{
    CString sText;
    sText.LoadString(nStringID);
    SetTooltipText((LPCTSTR)sText, bRefresh);
}

void COXTaskbarIcon::SetTooltipText(LPCTSTR pszText, BOOL bRefresh)
{
    SetWindowText(pszText);
    if (m_bIconShown && bRefresh)
        Refresh();
}

HICON COXTaskbarIcon::SetIcon(LPCTSTR pszResourceName, BOOL bRefresh)
{
    HINSTANCE hInst = AfxFindResourceHandle(pszResourceName, RT_GROUP_ICON);
    return SetIcon(::LoadIconA(hInst, pszResourceName), bRefresh);
}

HICON COXTaskbarIcon::SetIcon(UINT nResourceID, BOOL bRefresh)
{
    return SetIcon(MAKEINTRESOURCE(nResourceID), bRefresh);
}

HICON COXTaskbarIcon::SetIcon(HICON hIcon, BOOL bRefresh)
{
    // WM_SETICON answers with the previous small icon, which is passed back to the caller.
    HICON hPrevious = (HICON)SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)hIcon);
    if (m_bIconShown && bRefresh)
        Refresh();
    return hPrevious;
}

BOOL COXTaskbarIcon::Show()
{
    if (m_bIconShown)
        return FALSE;
    BOOL bResult = NotifyShell(NIM_ADD);
    if (bResult)
        m_bIconShown = TRUE;
    return bResult;
}

BOOL COXTaskbarIcon::Hide()
{
    if (!m_bIconShown)
        return FALSE;
    BOOL bResult = NotifyShell(NIM_DELETE);
    if (bResult)
        m_bIconShown = FALSE;
    return bResult;
}

BOOL COXTaskbarIcon::Refresh()
{
    if (!m_bIconShown)
        return FALSE;
    return NotifyShell(NIM_MODIFY);
}

void COXTaskbarIcon::GetTooltipText(CString& sText)
{
    GetWindowText(sText);
}

int COXTaskbarIcon::GetTooltipText(LPTSTR pszBuffer, int nMaxCount)
{
    return GetWindowText(pszBuffer, nMaxCount);
}

HICON COXTaskbarIcon::GetIcon()
{
    return (HICON)SendMessage(WM_GETICON, ICON_SMALL, 0);
}

BOOL COXTaskbarIcon::NotifyShell(DWORD dwMessage)
{
    NOTIFYICONDATAA nid;
    memset(&nid, 0, sizeof(nid));
    nid.cbSize = sizeof(nid);
    nid.hWnd = m_hWnd;
    nid.uID = m_nIconID;
    // A delete needs only the window and id; every add or modify resends icon, tooltip and
    // callback message.
    if (dwMessage != NIM_DELETE)
    {
        nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        nid.uCallbackMessage = WM_TASKBARICON_NOTIFY;
        nid.hIcon = GetIcon();
        GetTooltipText(nid.szTip, sizeof(nid.szTip));
    }
    return Shell_NotifyIconA(dwMessage, &nid);
}

LRESULT COXTaskbarIcon::OnNotifyIcon(WPARAM wParam, LPARAM lParam)
{
    // With an owner, the shell's message is forwarded unchanged; without one, the mouse message
    // the shell put in lParam is posted to this window with empty parameters.
    CWnd* pOwner = GetOwner();
    if (pOwner != NULL)
        pOwner->PostMessage(WM_TASKBARICON_NOTIFY, wParam, lParam);
    else
        PostMessage((UINT)lParam, 0, 0);
    return -1;
}
