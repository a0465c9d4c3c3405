// COXTaskbarIcon: one icon with a tooltip in the shell's notification area,
// held by a hidden window that turns the shell's notifications into plain
// mouse messages (or forwards them to an owner window).
#ifndef OXTASKBARICON_H
#define OXTASKBARICON_H

#include <afxwin.h>
#include <shellapi.h>

// The shell's callback message for the icon.
#define WM_TASKBARICON_NOTIFY (WM_APP + 0xE6)

class COXTaskbarIcon : public CWnd
{
    DECLARE_DYNAMIC(COXTaskbarIcon)

public:
    COXTaskbarIcon();
    virtual ~COXTaskbarIcon();

    virtual BOOL Create(UINT nIconID = 0);
    virtual void SetTooltipText(UINT nStringID, BOOL bRefresh = TRUE);
    virtual void SetTooltipText(LPCTSTR pszText, BOOL bRefresh = TRUE);
    virtual HICON SetIcon(LPCTSTR pszResourceName, BOOL bRefresh = TRUE);
    virtual HICON SetIcon(UINT nResourceID, BOOL bRefresh = TRUE);
    virtual HICON SetIcon(HICON hIcon, BOOL bRefresh = TRUE);
    virtual BOOL Show();
    virtual BOOL Hide();
    virtual BOOL Refresh();
    virtual void GetTooltipText(CString& sText);
    virtual int GetTooltipText(LPTSTR pszBuffer, int nMaxCount);
    virtual HICON GetIcon();
    virtual BOOL NotifyShell(DWORD dwMessage);

    BOOL IsShowing() const { return m_bIconShown; }

protected:
    afx_msg LRESULT OnNotifyIcon(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    BOOL m_bIconShown;
    UINT m_nIconID;
};

#endif
