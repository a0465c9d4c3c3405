// Resource ids of rcprobe.
#define IDI_APP 128
#define IDI_ABSENT 135
#define IDR_MENU 129
#define IDD_MAIN 102
#define IDC_CHECK 1000
#define ID_FILE_EXIT 32772

// One string per block where the language sets differ: the language is
// chosen per block of 16.
#define IDS_HELLO 1
#define IDS_MIXED 2
#define IDS_PRIMARY 32
#define IDS_NEUTRAL 48
#define IDS_ENGLISH 64
#define IDS_FIRST 80
