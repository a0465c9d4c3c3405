// dlgprobe: menus, dialogs, message boxes and the save dialog of a real
// program, driven from outside with desk. It reports what reaches it on the
// debug output, one line per event.
//   dlgprobe menu      a hidden window; WM_RBUTTONUP opens the popup menu
//   dlgprobe panel [hidden]  the panel dialog, modal (hidden: kept invisible)
//   dlgprobe msgbox TYPE     one message box of that MB_ type
//   dlgprobe save [NAME]     the save dialog (default extension "jpg")
//   dlgprobe frame     a frame window with a menu bar
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "resource.h"

// Instance whose resources main_proc loads the popup menu from; main sets it before any window or
// dialog exists.
static HINSTANCE g_inst;
// TRUE only in panel mode when the second argument is "hidden"; panel_proc then strips show
// requests from the dialog.
static BOOL g_hidden;
// Becomes TRUE once IDC_SHOW is pressed, after which show requests pass through even in hidden
// mode.
static BOOL g_show_allowed;

// wvsprintfA has no floating-point conversions, so every caller passes only %d and %s values; each
// call becomes one debug-output line.
static void say(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  wvsprintfA(buf, fmt, ap);
  va_end(ap);
  OutputDebugStringA(buf);
}

static LRESULT CALLBACK main_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_RBUTTONUP: {
      // The menu is loaded fresh on each click and destroyed after tracking, so the check set in
      // WM_INITMENUPOPUP is redone every time.
      HMENU menu = LoadMenuA(g_inst, MAKEINTRESOURCEA(IDR_TRAY));
      say("loaded %d", menu != NULL);
      POINT pt = {100, 100};
      // Without TPM_RETURNCMD the result only says whether tracking succeeded; a chosen item
      // arrives separately as WM_COMMAND to hwnd.
      BOOL r = TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, pt.x, pt.y,
                              0, hwnd, NULL);
      say("tracked %d", r);
      DestroyMenu(menu);
      return 0;
    }
    case WM_INITMENUPOPUP: {
      HMENU m = (HMENU)wp;
      char first[64] = "";
      // Reads the text of the item at position 0; if that fails, first stays "".
      GetMenuStringA(m, 0, first, sizeof first, MF_BYPOSITION);
      // LOWORD(lp) is the popup's position within the menu that opened it.
      say("initmenupopup %d \"%s\"", LOWORD(lp), first);
      // As a program marks the frequency it knows: by command, in whichever
      // popup holds the item.
      CheckMenuItem(m, ID_50HZ, MF_BYCOMMAND | MF_CHECKED);
      return 0;
    }
    case WM_ENTERMENULOOP:
      say("entermenuloop %d", (int)wp);
      return 0;
    case WM_EXITMENULOOP:
      say("exitmenuloop %d", (int)wp);
      return 0;
    case WM_COMMAND:
      say("command %d", LOWORD(wp));
      // DestroyWindow leads to WM_DESTROY, whose PostQuitMessage ends main's message loop.
      if (LOWORD(wp) == ID_EXIT) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

static INT_PTR CALLBACK panel_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      char title[64];
      GetWindowTextA(dlg, title, sizeof title);
      // The trackbar range can be read only because main calls InitCommonControls before creating
      // the dialog.
      say("initdialog \"%s\" slider %d..%d", title, (int)SendDlgItemMessageA(dlg, IDC_SLIDER, TBM_GETRANGEMIN, 0, 0),
          (int)SendDlgItemMessageA(dlg, IDC_SLIDER, TBM_GETRANGEMAX, 0, 0));
      return TRUE;
    }
    case WM_WINDOWPOSCHANGING: {
      WINDOWPOS* pos = (WINDOWPOS*)lp;
      // The show is removed only in hidden mode and before IDC_SHOW; the rest of the position
      // change still applies.
      if (g_hidden && !g_show_allowed && (pos->flags & SWP_SHOWWINDOW)) {
        pos->flags &= ~SWP_SHOWWINDOW;
        say("kept hidden");
      }
      // FALSE lets default dialog processing go on with the edited WINDOWPOS.
      return FALSE;
    }
    case WM_COMMAND:
      say("command %d %d", LOWORD(wp), HIWORD(wp));
      if (LOWORD(wp) == IDC_ENABLE)
        say("check %d", (int)IsDlgButtonChecked(dlg, IDC_ENABLE));
      // Unchecking the box disables IDC_UP; checking it again re-enables it.
      if (LOWORD(wp) == IDC_ENABLE && !IsDlgButtonChecked(dlg, IDC_ENABLE))
        EnableWindow(GetDlgItem(dlg, IDC_UP), FALSE);
      if (LOWORD(wp) == IDC_ENABLE && IsDlgButtonChecked(dlg, IDC_ENABLE))
        EnableWindow(GetDlgItem(dlg, IDC_UP), TRUE);
      if (LOWORD(wp) == IDC_SHOW) {
        // The flag is set before ShowWindow so the WM_WINDOWPOSCHANGING it triggers is not
        // blocked.
        g_show_allowed = TRUE;
        ShowWindow(dlg, SW_SHOW);
      }
      // The button id becomes DialogBoxParamA's return value, which main logs as "result".
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dlg, LOWORD(wp));
      return TRUE;
    case WM_VSCROLL:
      // For a control's scroll message, lp is the trackbar's handle, so its current position is
      // queried directly.
      say("vscroll %d %d", LOWORD(wp), (int)SendMessageA((HWND)lp, TBM_GETPOS, 0, 0));
      return TRUE;
    case WM_NOTIFY: {
      NMHDR* nm = (NMHDR*)lp;
      say("notify %d %d", (int)nm->idFrom, (int)nm->code);
      return TRUE;
    }
  }
  return FALSE;
}

static int g_argc;
static char** g_argv;
// Missing arguments read as "", so the strcmp calls in main never see a null pointer.
static const char* arg(int i) { return i < g_argc ? g_argv[i] : ""; }

int main(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  HINSTANCE inst = GetModuleHandleA(NULL);
  g_inst = inst;
  const char* mode = arg(1);
  if (!strcmp(mode, "menu") || !strcmp(mode, "frame")) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = main_proc;
    wc.hInstance = inst;
    wc.lpszClassName = "DlgProbeMain";
    RegisterClassA(&wc);
    BOOL frame = !strcmp(mode, "frame");
    HMENU bar = frame ? LoadMenuA(inst, MAKEINTRESOURCEA(IDR_VIEWER)) : NULL;
    // In menu mode the popup window has no WS_VISIBLE and stays hidden.
    HWND w = CreateWindowExA(0, "DlgProbeMain", "Probe", frame ? WS_OVERLAPPEDWINDOW | WS_VISIBLE : WS_POPUP, 0,
                             0, 300, 200, NULL, bar, inst, NULL);
    if (frame) {
      RECT r;
      GetClientRect(w, &r);
      say("frame client %dx%d menu %d", r.right, r.bottom, GetMenu(w) == bar);
    }
    MSG m;
    // The loop stops on WM_QUIT (0) or on an error (-1).
    while (GetMessageA(&m, NULL, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    return 0;
  }
  if (!strcmp(mode, "panel")) {
    g_hidden = !strcmp(arg(2), "hidden");
    InitCommonControls();
    INT_PTR r = DialogBoxParamA(inst, MAKEINTRESOURCEA(IDD_PANEL), NULL, panel_proc, 0);
    say("result %d", (int)r);
    return 0;
  }
  if (!strcmp(mode, "msgbox")) {
    // Base 0 accepts decimal, 0x hex or octal, e.g. "0x24" = MB_YESNO|MB_ICONQUESTION; a missing
    // argument gives 0, MB_OK.
    int r = MessageBoxA(NULL, "Replace the file?\nIt exists.", "Probe", (UINT)strtoul(arg(2), NULL, 0));
    say("msgbox %d", r);
    return 0;
  }
  if (!strcmp(mode, "save")) {
    char file[MAX_PATH] = "";
    char title[64] = "";
    // The copied name is the dialog's proposed file name, truncated to fit the buffer.
    lstrcpynA(file, arg(2), sizeof file);
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    // The filter holds description/pattern string pairs and ends with a double null.
    ofn.lpstrFilter = "JPEG Files (*.jpg)\0*.jpg\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrDefExt = "jpg";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    BOOL ok = GetSaveFileNameA(&ofn);
    // On failure the name and title are left out; an error of 0 then means the user cancelled.
    say("save %d \"%s\" offset %d ext %d title \"%s\" error %d", ok, ok ? file : "", ofn.nFileOffset,
        ofn.nFileExtension, ok ? title : "", (int)CommDlgExtendedError());
    return 0;
  }
  say("usage: dlgprobe menu|frame|panel [hidden]|msgbox TYPE|save [NAME]");
  return 2;
}
