// Resource ids of the framework's window tests.
#define IDD_TEST 100
#define IDC_CHECK 1001
#define IDC_SLIDER 1002
#define IDR_FRAME 200
#define ID_HANDLED 32771
#define ID_UNHANDLED 32772
#define ID_CHECKED 32773
#define AFX_IDS_APP_TITLE 0xE000
