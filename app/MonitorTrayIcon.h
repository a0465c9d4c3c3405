// The monitor's tray icon: a right click opens the tray menu, owned by the
// main window, 100 ms later.
#ifndef MONITORTRAYICON_H
#define MONITORTRAYICON_H

#include <OXTaskbarIcon.h>

class CMonitorTrayIcon : public COXTaskbarIcon
{
public:
    CMonitorTrayIcon();

    CWnd* m_pOwnerDlg;  // owner of the popup menu: the main window

protected:
    void ShowPopupMenu();

    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT nIDEvent);
    DECLARE_MESSAGE_MAP()
};

#endif
