// CMonitorDlg: start-up, the hidden main window and its commands.
#include "MonitorDlg.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <resource.h>

#include <CameraPresence.h>
#include <CameraSettings.h>
#include <Snapshot.h>

#include "Config.h"
#include "Frequency.h"

// WM_TIMER, WM_INITMENUPOPUP and WM_TRAY_HIDE_PANEL are not mapped here; WindowProc handles them
// before default processing.
BEGIN_MESSAGE_MAP(CMonitorDlg, CDialog)
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_DESTROY()
    ON_COMMAND(ID_ZOOM, OnZoom)
    ON_COMMAND(ID_EXIT, OnExit)
    ON_COMMAND(ID_TAKE_PICTURE, OnTakePicture)
    ON_COMMAND(ID_CAMERA_SETTINGS, OnCameraSettings)
    ON_COMMAND(ID_CAPTURE_PROGRAM, OnCaptureProgram)
    ON_COMMAND(ID_FREQUENCY_50HZ, OnFrequency50)
    ON_COMMAND(ID_FREQUENCY_60HZ, OnFrequency60)
    ON_MESSAGE(WM_VIEWER_CLOSED, OnViewerClosed)
    ON_MESSAGE(WM_COPYDATA, OnCopyData)
    ON_BN_CLICKED(IDC_PAN_UP, OnPanUp)
    ON_BN_CLICKED(IDC_PAN_DOWN, OnPanDown)
    ON_BN_CLICKED(IDC_PAN_LEFT, OnPanLeft)
    ON_BN_CLICKED(IDC_PAN_RIGHT, OnPanRight)
    ON_BN_CLICKED(IDC_ENABLE_ZOOM, OnEnableZoom)
    ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CMonitorDlg::CMonitorDlg(CWnd* pParent)
    : CDialog(IDD_MONITOR_DIALOG, pParent)
{
    // The records stay zeroed until EnsureCamera reads them from the camera, so word 1 and word 7
    // read 0 until then.
    memset(&m_zoomRecord, 0, sizeof(m_zoomRecord));
    memset(&m_record11, 0, sizeof(m_record11));
    memset(&m_record7, 0, sizeof(m_record7));
    memset(&m_panRecord, 0, sizeof(m_panRecord));
    m_zoomLevel = 0;
    m_panX = 0;
    m_panY = 0;
    m_activatedOnce = 0;

    m_camera = NULL;
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);

    // The icon is in the notification area before the dialog window exists.
    m_trayIcon.Create(0);
    // ShowPopupMenu returns without a menu while this owner is NULL.
    m_trayIcon.m_pOwnerDlg = this;
    m_trayIcon.SetIcon(IDR_MAINFRAME, TRUE);
    m_trayIcon.SetTooltipText(_T("Karst Camera"), TRUE);
    m_trayIcon.Show();

    m_viewer = NULL;
    // While false, OnWindowPosChanging strips SWP_SHOWWINDOW, so DoModal's show leaves the dialog
    // hidden; only OnZoom sets it.
    m_showAllowed = false;
}

CMonitorDlg::~CMonitorDlg()
{
    // The viewer window is destroyed here; OnViewerClosed clears the pointer when it closes first.
    if (m_viewer != NULL)
        m_viewer->DestroyWindow();
    // The panel's camera is kept for the whole run; it goes with the window.
    if (m_camera != NULL)
    {
        m_camera->Close();
        delete m_camera;
    }
}

void CMonitorDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ENABLE_ZOOM, m_enableZoomCheck);
    DDX_Control(pDX, IDC_ZOOM_SLIDER, m_zoomSlider);
    DDX_Control(pDX, IDC_PAN_UP, m_upButton);
    DDX_Control(pDX, IDC_PAN_RIGHT, m_rightButton);
    DDX_Control(pDX, IDC_PAN_LEFT, m_leftButton);
    DDX_Control(pDX, IDC_PAN_DOWN, m_downButton);
}

BOOL CMonitorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    DebugTrace("init ........init");

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    CWinApp* pApp = AfxGetApp();
    m_upButton.SetIcon(pApp->LoadIcon(IDI_ARROW_UP));
    m_downButton.SetIcon(pApp->LoadIcon(IDI_ARROW_DOWN));
    m_leftButton.SetIcon(pApp->LoadIcon(IDI_ARROW_LEFT));
    m_rightButton.SetIcon(pApp->LoadIcon(IDI_ARROW_RIGHT));

    char szWindows[MAX_PATH] = "";
    LPITEMIDLIST pidl = NULL;
    if (SHGetSpecialFolderLocation(NULL, CSIDL_WINDOWS, &pidl) == S_OK)
    {
        SHGetPathFromIDListA(pidl, szWindows);
        CoTaskMemFree(pidl);
    }
    // The snapshot folder sits under the Windows directory; CreateDirectoryA makes only its last
    // level.
    m_snapshotFolder = szWindows;
    m_snapshotFolder += "\\Snapshot\\";
    if (!PathFileExistsA(m_snapshotFolder))
        CreateDirectoryA(m_snapshotFolder, NULL);

    m_activatedOnce = 0;
    // TIMER_MONITOR fires every 3 s. The posted WM_TRAY_HIDE_PANEL is handled only after the
    // dialog is up, and it hides the window.
    SetTimer(TIMER_MONITOR, 3000, NULL);
    PostMessage(WM_TRAY_HIDE_PANEL, 0, 0);

    // Must precede the frequency action, which reads CustomerNumber and OemIniPath that this call
    // fills.
    DWORD dwPowerFrequency = ReadStartupConfiguration();
    RunStartupFrequencyAction(dwPowerFrequency);

    CoInitialize(NULL);
    return TRUE;
}

void CMonitorDlg::OnMonitorTimer(UINT nIDEvent)
{
    switch (nIDEvent)
    {
    case TIMER_MONITOR:
    {
        // The tray icon shows whether the camera is present at each 3 s tick.
        m_trayIcon.SetIcon(IsCameraPresent(CAMERA_DEVICE_TOKEN) ? IDI_CAMERA_PRESENT
                                                                : IDI_CAMERA_ABSENT,
                           TRUE);
        char szText[REG_TEXT_CHARS] = "";
        DWORD dwKind = 0;
        DWORD dwStartPreview = 0;
        ReadRegistryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "StartPreview", &dwKind, szText,
                          sizeof(szText), &dwStartPreview);
        // A missing "StartPreview" leaves 0, so the panel is hidden unless the machine key holds a
        // nonzero DWORD.
        if (dwStartPreview == 0)
            HidePanel();
        DebugTrace(" ------by case 1");
        break;
    }
    case TIMER_FREQUENCY_RETRY:
        RetryFrequency();
        break;
    case TIMER_END_OF_RUN:
        // Checked again here, so this timer ends the window only for customers 1 to 19.
        if (CustomerNumber >= 1 && CustomerNumber <= 19)
            DestroyWindow();
        break;
    }
}

void CMonitorDlg::HidePanel()
{
    // UpdateData(TRUE) first copies the controls' state into the members, then the tray icon is
    // shown again if it was hidden.
    if (!m_trayIcon.IsShowing())
    {
        UpdateData(TRUE);
        m_trayIcon.Show();
    }
    ShowWindow(SW_HIDE);
}

LRESULT CMonitorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // After dispatching these, every message still goes to CDialog::WindowProc.
    case WM_TIMER:
        OnMonitorTimer((UINT)wParam);
        break;
    case WM_INITMENUPOPUP:
        ApplyFrequencyCheckMark((HMENU)wParam);
        break;
    case WM_TRAY_HIDE_PANEL:
        HidePanel();
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CMonitorDlg::PreTranslateMessage(MSG* pMsg)
{
    // Esc must never end the dialog.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CMonitorDlg::OnWindowPosChanging(WINDOWPOS* lpwndpos)
{
    // Keeps every show attempt from showing the window until OnZoom allows it.
    if (!m_showAllowed)
        lpwndpos->flags &= ~SWP_SHOWWINDOW;
    CDialog::OnWindowPosChanging(lpwndpos);
}

void CMonitorDlg::OnClose()
{
    // CDialog::OnClose is not called, so closing only hides the window and clears the show
    // permission; the program keeps running.
    m_trayIcon.SetOwner(NULL);
    m_showAllowed = false;
    ShowWindow(SW_HIDE);
    DebugTrace(" ------by case 2");
}

void CMonitorDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Minimizing hides the window the same way, without clearing m_showAllowed.
    if (nType == SIZE_MINIMIZED)
    {
        m_trayIcon.SetOwner(NULL);
        ShowWindow(SW_HIDE);
    }
}

void CMonitorDlg::OnPaint()
{
    if (IsIconic())
    {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);

        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        // The icon is centred: a 32-pixel icon in a 100-pixel client gives x = (100 - 32 + 1) / 2
        // = 34.
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    }
    else
    {
        CDialog::OnPaint();
    }
}

HCURSOR CMonitorDlg::OnQueryDragIcon()
{
    return (HCURSOR)m_hIcon;
}

void CMonitorDlg::OnDestroy()
{
    KillTimer(TIMER_MONITOR);
    DebugTrace(" ------by case 3");
    CDialog::OnDestroy();
}

void CMonitorDlg::OnZoom()
{
    SetForegroundWindow();
    PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    // The only place that allows the window to be shown.
    m_showAllowed = true;
    ShowWindow(SW_SHOW);
}

void CMonitorDlg::OnExit()
{
    SetForegroundWindow();
    PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowWindow(SW_SHOW);
    // OnCancel ends the modal loop that InitInstance started with DoModal.
    OnCancel();
    Invalidate(TRUE);
}

LRESULT CMonitorDlg::OnViewerClosed(WPARAM, LPARAM)
{
    // The viewer posts this when it closes; clearing the pointer keeps later code from using a
    // gone window.
    m_viewer = NULL;
    return 0;
}

LRESULT CMonitorDlg::OnCopyData(WPARAM wParam, LPARAM lParam)
{
    // WM_COPYDATA gets only default handling.
    return Default();
}

void CMonitorDlg::OnTakePicture()
{
    // The snapshot object lives only for this one capture into the snapshot folder.
    CSnapshot* pSnapshot = new CSnapshot;
    pSnapshot->Capture(0, m_snapshotFolder);
    delete pSnapshot;

    if (m_viewer != NULL)
    {
        delete m_viewer;
        m_viewer = NULL;
    }
    m_viewer = new CImageWnd;
    // A frame whose window could not be made deletes itself.
    if (!m_viewer->Create(NULL, _T("Image Viewer"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480),
                          NULL, MAKEINTRESOURCE(IDR_VIEWER_MENU), 0, NULL))
    {
        // The pointer is dropped without delete, since the failed frame has deleted itself.
        m_viewer = NULL;
        return;
    }
    m_viewer->ShowWindow(SW_SHOWNORMAL);
    m_viewer->LoadPicture(LastSnapshotPath);
    m_viewer->FitToPicture();
}

void CMonitorDlg::OnCameraSettings()
{
    ShowCameraSettings();
}

void CMonitorDlg::OnCaptureProgram()
{
    LaunchCaptureProgram();
}
