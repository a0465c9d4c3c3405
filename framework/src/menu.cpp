// Menus: a CMenu owns the menu it holds and destroys it with itself.
#include "afximpl.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::CMenu() : m_hMenu(NULL) {}

// The menu is destroyed with the object; temporary wrappers escape this because DeleteTemp clears
// m_hMenu before deleting them.
CMenu::~CMenu() { DestroyMenu(); }

// May return a temporary wrapper that the next AfxDeleteTempMaps deletes.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) { return static_cast<CMenu*>(afxMapHMENU()->FromHandle(hMenu)); }

BOOL CMenu::Attach(HMENU hMenu)
{
    if (hMenu == NULL || m_hMenu != NULL)
        return FALSE;
    m_hMenu = hMenu;
    // Registering as permanent makes FromHandle return this object for the handle.
    afxMapHMENU()->SetPermanent(hMenu, this);
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU hMenu = m_hMenu;
    if (hMenu != NULL)
    {
        CHandleMap* pMap = afxMapHMENU();
        // Only the object that owns the permanent entry removes it, so detaching another wrapper
        // of the same menu leaves the owner registered.
        if (pMap->LookupPermanent(hMenu) == this)
            pMap->RemoveHandle(hMenu);
    }
    m_hMenu = NULL;
    return hMenu;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName)
{
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
    return Attach(::LoadMenuA(hInst, lpszResourceName));
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == NULL)
        return FALSE;
    // Detach runs first, so the map keeps no entry for the destroyed handle.
    return ::DestroyMenu(Detach());
}

// The result is a temporary wrapper unless the submenu handle is attached to a CMenu.
CMenu* CMenu::GetSubMenu(int nPos) const { return CMenu::FromHandle(::GetSubMenu(m_hMenu, nPos)); }
UINT CMenu::GetMenuItemCount() const
{
    int n = ::GetMenuItemCount(m_hMenu);
    // A negative count, which signals failure, becomes 0.
    return n < 0 ? 0 : (UINT)n;
}
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const
{
    return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    char sz[256];
    // Text longer than the 256-byte buffer is cut to fit.
    int n = ::GetMenuStringA(m_hMenu, nIDItem, sz, sizeof sz, nFlags);
    // A zero or negative return leaves rString empty.
    rString = n > 0 ? sz : "";
    return n;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return (UINT)::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd != NULL ? pWnd->m_hWnd : NULL, lpRect);
}
