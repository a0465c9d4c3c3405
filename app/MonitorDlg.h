// CMonitorDlg: the program's only main window. Built from the zoom and pan
// panel's template, it stays hidden unless "Zoom..." asks for it, and owns
// the tray icon, the timers and the command handlers.
#ifndef MONITORDLG_H
#define MONITORDLG_H

#include <afxwin.h>
#include <afxcmn.h>

#include <CameraControl.h>

#include "MonitorTrayIcon.h"

#include <ImageWnd.h>

// Word i (0 to 7) of a camera property record.
#define RECORD_WORD(record, i) ((record).Words[i])

#define WM_TRAY_HIDE_PANEL 1282  // show the tray icon if needed, hide the window

// The main window's timers.
#define TIMER_MONITOR 1          // every 3 s: camera presence and the tray icon
#define TIMER_FREQUENCY_RETRY 2  // every 3 s for customer 31 until the frequency is set
#define TIMER_END_OF_RUN 5       // once, 6 s after start for customers 1 to 19

class CMonitorDlg : public CDialog
{
public:
    CMonitorDlg(CWnd* pParent = NULL);
    virtual ~CMonitorDlg();

    CameraPropertyRecord m_zoomRecord;  // property 12: word 1 mode, word 7 level
    CameraPropertyRecord m_record11;
    CameraPropertyRecord m_record7;
    CameraPropertyRecord m_panRecord;   // property 13: word 7 packed pan position
    CMonitorTrayIcon m_trayIcon;
    int m_zoomLevel;
    int m_panX;
    int m_panY;
    int m_activatedOnce;
    CString m_snapshotFolder;
    CameraControl* m_camera;
    CButton m_enableZoomCheck;
    CSliderCtrl m_zoomSlider;
    CButton m_upButton;
    CButton m_rightButton;
    CButton m_leftButton;
    CButton m_downButton;
    HICON m_hIcon;
    bool m_showAllowed;
    CImageWnd* m_viewer;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Entry points of the periodic work and the frequency policy.
    void RunStartupFrequencyAction(DWORD dwPowerFrequency);
    void RetryFrequency();
    void SwitchFrequency(int nCode);
    void OnMonitorTimer(UINT nIDEvent);
    void ApplyFrequencyCheckMark(HMENU hPopup);
    void HidePanel();

    // Zoom and pan panel.
    int EnsureCamera();
    int ApplyZoom(int nLevel);
    int ApplyPan();
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    afx_msg void OnPanUp();
    afx_msg void OnPanDown();
    afx_msg void OnPanLeft();
    afx_msg void OnPanRight();
    afx_msg void OnEnableZoom();
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);

    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnDestroy();
    afx_msg void OnZoom();
    afx_msg void OnExit();
    afx_msg void OnTakePicture();
    afx_msg void OnCameraSettings();
    afx_msg void OnCaptureProgram();
    afx_msg void OnFrequency50();
    afx_msg void OnFrequency60();
    afx_msg LRESULT OnViewerClosed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

#endif
