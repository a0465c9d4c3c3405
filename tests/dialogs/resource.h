// Resource ids of dlgprobe.
#define IDR_TRAY 129
#define IDR_VIEWER 140
#define IDD_PANEL 102
#define IDC_GROUP 1014
#define IDC_UP 1001
#define IDC_SLIDER 1010
#define IDC_ZOOMOUT 1012
#define IDC_ENABLE 1013
#define IDC_OWNER 1018
#define IDC_SHOW 1020
#define IDC_NAME 1021
// main_proc checks this id by command in every popup it opens, whichever submenu holds the item.
#define ID_50HZ 32800
#define ID_60HZ 32801
#define ID_GRAYED 32832
// Choosing this command destroys the probe's window and ends its message loop.
#define ID_EXIT 32772
#define ID_SAVE 32778
