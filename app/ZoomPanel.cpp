// The zoom and pan panel: the digital zoom and the pan position go to the
// camera as private properties 12 and 13.
#include "MonitorDlg.h"

#include <commctrl.h>

#include <resource.h>

#include "Config.h"

#define PROPERTY_RECORD_7 7
#define PROPERTY_RECORD_11 11
// Zoom and pan are camera properties 12 and 13; properties 7 and 11 are only read into their
// records.
#define PROPERTY_ZOOM 12
#define PROPERTY_PAN 13

#define ZOOM_MODE_OFF 1
#define ZOOM_MODE_ON 2
#define ZOOM_LEVEL_MAX 511
#define PAN_X_MAX 320
#define PAN_Y_MAX 240
#define PAN_STEP 20
#define PAN_COORDINATE_MASK 0x0FFF

// The controls switched with "Enable Zoom", in the order they are enabled.
static const int kZoomControls[] = {IDC_ZOOM_IN_LABEL, IDC_ZOOM_OUT_LABEL, IDC_PAN_FRAME,
                                    IDC_PAN_UP,        IDC_PAN_DOWN,       IDC_PAN_LEFT,
                                    IDC_PAN_RIGHT};

// Keeps the level within the slider range: 600 gives 511 and -5 gives 0.
static int ClampZoomLevel(int nLevel)
{
    if (nLevel < 0)
        return 0;
    if (nLevel > ZOOM_LEVEL_MAX)
        return ZOOM_LEVEL_MAX;
    return nLevel;
}

// The camera is opened once and kept; all four records are read once on success. On failure the
// object is deleted and the pointer reset, so the next call tries again.
int CMonitorDlg::EnsureCamera()
{
    if (m_camera != NULL)
        return 1;
    m_camera = new CameraControl;
    if (m_camera->Open())
    {
        m_camera->GetProperty(PROPERTY_RECORD_7, m_record7);
        m_camera->GetProperty(PROPERTY_RECORD_11, m_record11);
        m_camera->GetProperty(PROPERTY_ZOOM, m_zoomRecord);
        m_camera->GetProperty(PROPERTY_PAN, m_panRecord);
        return 1;
    }
    m_camera->Close();
    delete m_camera;
    m_camera = NULL;
    return 0;
}

int CMonitorDlg::ApplyZoom(int nLevel)
{
    // The level goes into the record before the camera is opened, so the record keeps it even when
    // no camera opens.
    RECORD_WORD(m_zoomRecord, 7) = (DWORD)nLevel;
    if (EnsureCamera() == 1)
        m_camera->SetProperty(PROPERTY_ZOOM, m_zoomRecord);
    CoUninitialize();
    return 1;
}

int CMonitorDlg::ApplyPan()
{
    // Y goes in the high word and X in the low one, each cut to 12 bits: x = 40, y = 260 gives
    // 0x01040028.
    RECORD_WORD(m_panRecord, 7) =
        ((DWORD)(m_panY & PAN_COORDINATE_MASK) << 16) | (DWORD)(m_panX & PAN_COORDINATE_MASK);
    if (EnsureCamera() == 1)
        m_camera->SetProperty(PROPERTY_PAN, m_panRecord);
    return 1;
}

void CMonitorDlg::OnPanUp()
{
    // Each press moves 20 steps, clamped to 0..240 for Y and 0..320 for X; "Left" raises X and
    // "Right" lowers it.
    m_panY += PAN_STEP;
    if (m_panY > PAN_Y_MAX)
        m_panY = PAN_Y_MAX;
    ApplyPan();
}

void CMonitorDlg::OnPanDown()
{
    m_panY -= PAN_STEP;
    if (m_panY < 0)
        m_panY = 0;
    ApplyPan();
}

void CMonitorDlg::OnPanLeft()
{
    m_panX += PAN_STEP;
    if (m_panX > PAN_X_MAX)
        m_panX = PAN_X_MAX;
    ApplyPan();
}

void CMonitorDlg::OnPanRight()
{
    m_panX -= PAN_STEP;
    if (m_panX < 0)
        m_panX = 0;
    ApplyPan();
}

void CMonitorDlg::OnEnableZoom()
{
    int nTicked = m_enableZoomCheck.GetCheck() == 1 ? 1 : 0;
    // Word 1 becomes 2 (ZOOM_MODE_ON) when ticked and 1 (ZOOM_MODE_OFF) when not, before ApplyZoom
    // sends the record.
    RECORD_WORD(m_zoomRecord, 1) = (DWORD)(nTicked + 1);
    if (nTicked)
    {
        m_zoomLevel = ClampZoomLevel(m_zoomSlider.GetPos());
        ApplyZoom(m_zoomLevel);
    }
    else
    {
        // Unticking sends level 0 but keeps m_zoomLevel, so ticking again starts from the slider,
        // not from 0.
        ApplyZoom(0);
    }

    if (nTicked)
    {
        RECORD_WORD(m_zoomRecord, 1) = ZOOM_MODE_ON;
        for (size_t i = 0; i < sizeof(kZoomControls) / sizeof(kZoomControls[0]); i++)
        {
            CWnd* pControl = GetDlgItem(kZoomControls[i]);
            if (pControl != NULL)
                pControl->EnableWindow(TRUE);
        }
        m_zoomSlider.EnableWindow(TRUE);
    }
    else
    {
        m_zoomSlider.EnableWindow(FALSE);
        for (size_t i = 0; i < sizeof(kZoomControls) / sizeof(kZoomControls[0]); i++)
        {
            CWnd* pControl = GetDlgItem(kZoomControls[i]);
            if (pControl != NULL)
                pControl->EnableWindow(FALSE);
        }
    }
}

BOOL CMonitorDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Runs for every notification from any child control, not only the slider; with zoom on, the
    // slider position is re-read and sent each time.
    if (RECORD_WORD(m_zoomRecord, 1) == ZOOM_MODE_ON)
    {
        m_zoomLevel = ClampZoomLevel((int)m_zoomSlider.SendMessage(TBM_GETPOS, 0, 0));
        ApplyZoom(m_zoomLevel);
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CMonitorDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    if (nState != WA_ACTIVE)
        return;

    char szText[REG_TEXT_CHARS] = "";
    DWORD dwKind = 0;
    DWORD dwStartPreview = 0;
    ReadRegistryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "StartPreview", &dwKind, szText,
                      sizeof(szText), &dwStartPreview);

    // The first activation only sets m_activatedOnce; from the second on, when "StartPreview" is
    // 1, the panel is reloaded from the records.
    if (m_activatedOnce == 1 && dwStartPreview == 1)
    {
        m_zoomLevel = (int)RECORD_WORD(m_zoomRecord, 7);
        m_zoomSlider.SetRange(0, ZOOM_LEVEL_MAX, FALSE);
        m_zoomSlider.SetPageSize(10);
        m_zoomSlider.SetPos((int)RECORD_WORD(m_zoomRecord, 7));
        // Mode 2 gives check 1 and mode 1 gives 0; OnEnableZoom then sends the record and sets the
        // controls to match.
        m_enableZoomCheck.SetCheck((int)RECORD_WORD(m_zoomRecord, 1) - 1);
        OnEnableZoom();
        // Unpacked with the same 12-bit mask that packed it, so a position
        // above 255 survives the round trip.
        m_panX = (int)RECORD_WORD(m_panRecord, 7);
        // Reverses ApplyPan's packing: 0x01040028 gives y = 260 and x = 40.
        m_panY = (m_panX >> 16) & PAN_COORDINATE_MASK;
        m_panX = m_panX & PAN_COORDINATE_MASK;
    }
    if (m_activatedOnce == 0)
        m_activatedOnce = 1;
}
