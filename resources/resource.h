// Resource ids of KrMnt: the one table shared by the resource script and the
// program's code.
#pragma once

// Dialog: the zoom and pan panel, which is also the hidden main window.
#define IDD_MONITOR_DIALOG 102

// Icons.
#define IDR_MAINFRAME 128           // application icon, also the first tray picture
#define IDI_CAMERA_PRESENT 134
#define IDI_CAMERA_ABSENT 135
#define IDI_ARROW_RIGHT 136
#define IDI_ARROW_UP 137
#define IDI_ARROW_LEFT 138
#define IDI_ARROW_DOWN 139

// Menus.
#define IDR_TRAY_MENU 129           // tray popup while the camera is present
#define IDR_VIEWER_MENU 140         // image viewer's menu bar
#define IDR_OPTION_MENU 142         // option menus the tray never shows
#define IDR_PICTURE_MENU 146
#define IDR_FREQUENCY_MENU 150
#define IDR_TRAY_MENU_NOCAMERA 157  // tray popup while the camera is absent

// Controls of the panel.
#define IDC_PAN_UP 1001
#define IDC_PAN_RIGHT 1005
#define IDC_PAN_DOWN 1006
#define IDC_PAN_LEFT 1007
#define IDC_ZOOM_SLIDER 1010
#define IDC_ZOOM_IN_LABEL 1011
#define IDC_ZOOM_OUT_LABEL 1012
#define IDC_ENABLE_ZOOM 1013
#define IDC_PAN_FRAME 1014
#define IDC_CORNER_BUTTON 1018

// Commands.
#define ID_ZOOM 32771
#define ID_EXIT 32772
#define ID_TAKE_PICTURE 32773
#define ID_CAMERA_SETTINGS 32774
#define ID_OPTION_SAVE 32778
#define ID_FREQUENCY_50HZ 32800
#define ID_FREQUENCY_60HZ 32801
#define ID_CAPTURE_PROGRAM 32812
// The grayed "Camera Frequency" item of the no-camera menu has an id per
// language; none is handled.
#define ID_FREQUENCY_GRAYED_TR 32816
#define ID_FREQUENCY_GRAYED_ZH_TW 32817
#define ID_FREQUENCY_GRAYED_SV 32818
#define ID_FREQUENCY_GRAYED_ES 32819
#define ID_FREQUENCY_GRAYED_RU 32820
#define ID_FREQUENCY_GRAYED_PT 32821
#define ID_FREQUENCY_GRAYED_PL 32822
#define ID_FREQUENCY_GRAYED_NO 32823
#define ID_FREQUENCY_GRAYED_KO 32824
#define ID_FREQUENCY_GRAYED_JA 32825
#define ID_FREQUENCY_GRAYED_IT 32826
#define ID_FREQUENCY_GRAYED_HU 32827
#define ID_FREQUENCY_GRAYED_EL 32828
#define ID_FREQUENCY_GRAYED_DE 32829
#define ID_FREQUENCY_GRAYED_FR 32830
#define ID_FREQUENCY_GRAYED_FI 32831
#define ID_FREQUENCY_GRAYED_EN 32832
#define ID_FREQUENCY_GRAYED_NL 32834
#define ID_FREQUENCY_GRAYED_DA 32835
#define ID_FREQUENCY_GRAYED_CS 32836
#define ID_FREQUENCY_GRAYED_ZH_CN 32837
