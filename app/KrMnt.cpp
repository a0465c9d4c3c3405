// The application object and the start of the program.
#include "KrMnt.h"

#include <OXInstanceManager.h>

#include "MonitorDlg.h"

// Registers this copy before the application's start-up code runs.
static COXInstanceManager g_instanceManager(_T("KarstMnt"), 0);

CMonitorApp theApp;

CMonitorApp::CMonitorApp()
{
}

BOOL CMonitorApp::InitInstance()
{
    AfxEnableControlContainer();

    // A copy stays only when no other copy registered before it; copies
    // started together thus leave exactly one running.
    if (g_instanceManager.IsOtherInstanceRunning())
    {
        CDWordArray ids;
        g_instanceManager.GetInstanceProcessIds(ids);
        if (ids.GetSize() > 0)
        {
            COXInstanceManager::FindProcessMainWindow(ids[0]);
            if (ids[0] != ::GetCurrentProcessId())
                return FALSE;
        }
    }

    Enable3dControls();

    CMonitorDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    return TRUE;
}
