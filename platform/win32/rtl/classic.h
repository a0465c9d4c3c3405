#pragma once
// The Windows Classic look as the machine shows it: the colour of each
// COLOR_* index, and the font files of the faces the system draws with. The
// win32 libraries draw windows with them, the session server the desktop and
// the taskbar.

#include <cstdint>
#include <span>

namespace rtl {

// The colour of a COLOR_* index as a COLORREF (0x00BBGGRR); black for an
// index the scheme does not have.
uint32_t classic_color(int index);
// How many indexes the scheme has (COLOR_SCROLLBAR .. COLOR_MENUBAR).
int classic_color_count();

// How long the pointer rests on a menu item before its submenu opens, in
// milliseconds (SPI_GETMENUSHOWDELAY): the libraries' menus and the shell's.
inline constexpr uint32_t kMenuShowDelay = 400;

// Where fonts-wine puts the faces of Windows XP (tahoma.ttf, sserife.fon, ...).
inline constexpr const char* kWineFontDir = "/usr/share/wine/fonts/";
// The faces for Chinese, Japanese and Korean text, the first present one used.
std::span<const char* const> cjk_font_files();

}  // namespace rtl
