// The tray icon's menu: which menu, the frequency refresh and the tracking.
#include "MonitorTrayIcon.h"

#include <resource.h>
#include <CameraPresence.h>
#include <ExtensionUnit.h>

#include "Config.h"
#include "Frequency.h"

#define TIMER_POPUP_MENU 2

BEGIN_MESSAGE_MAP(CMonitorTrayIcon, COXTaskbarIcon)
    ON_WM_RBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CMonitorTrayIcon::CMonitorTrayIcon()
    : m_pOwnerDlg(NULL)
{
}

void CMonitorTrayIcon::OnRButtonUp(UINT, CPoint)
{
    // A second click within 100 ms restarts the same timer: still one menu.
    SetTimer(TIMER_POPUP_MENU, 100, NULL);
}

void CMonitorTrayIcon::OnTimer(UINT nIDEvent)
{
    KillTimer(nIDEvent);
    ShowPopupMenu();
}

void CMonitorTrayIcon::ShowPopupMenu()
{
    if (m_pOwnerDlg == NULL)
        return;
    UINT nMenuID = IsCameraPresent(CAMERA_DEVICE_TOKEN) ? IDR_TRAY_MENU : IDR_TRAY_MENU_NOCAMERA;
    CMenu menu;
    menu.LoadMenu(nMenuID);
    DebugTrace("init ........do");

    int nCode = 0;
    if (GetPowerLineFrequency(&nCode))
    {
        if (nCode == POWERLINE_DISABLED)
        {
            DebugTrace("do PowerLineFrequency : Disable");
        }
        else if (nCode == POWERLINE_50HZ)
        {
            DebugTrace("do PowerLineFrequency : 50Hz");
            CurrentPowerLineCode = POWERLINE_50HZ;
        }
        else if (nCode == POWERLINE_60HZ)
        {
            DebugTrace("do PowerLineFrequency : 60Hz");
            CurrentPowerLineCode = POWERLINE_60HZ;
        }
    }

    POINT pt;
    GetCursorPos(&pt);
    m_pOwnerDlg->SetActiveWindow();
    CMenu* pPopup = menu.GetSubMenu(0);
    if (pPopup != NULL)
        pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, pt.x, pt.y,
                               m_pOwnerDlg);
    menu.DestroyMenu();
}
