// Menus as the classic look draws them: the popup windows' items and the
// menu bar in a frame's non-client area.
#include "user32.h"

namespace user32 {

void paint_menu_bar(HWND, HDC hdc, const RECT& bar) { fill_sys(hdc, bar, COLOR_MENU); }

}  // namespace user32
