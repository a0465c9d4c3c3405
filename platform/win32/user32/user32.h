// What the parts of user32 share: the process's own view of its windows and
// classes (window procedures exist only here), handle conversions, and the
// internal messages that carry an operation to the thread owning a window.
#pragma once
#define NOMINMAX
#include <cstdint>
#include <optional>
#include <string>

#include "nt.h"
#include "windows.h"

namespace user32 {

inline uint32_t hv(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
inline HWND hwnd_of(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
template <class T>
uint32_t value_of(T p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
template <class T>
T pointer_of(uint32_t v) {
  return reinterpret_cast<T>(static_cast<uintptr_t>(v));
}

// Flags SetWindowPos adds to the WINDOWPOS of WM_WINDOWPOSCHANGED, and the one
// a change of state (minimized, maximized, restored) carries; Windows' values,
// kept out of the public header as Windows keeps them.
inline constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;
inline constexpr UINT SWP_STATECHANGED = 0x8000;

// The desktop window: the session server's first window, the same on every machine.
inline constexpr uint32_t kDesktopWindow = 0x00010001u;

// A window of this process, as only this process can know it.
struct LocalWindow {
  WNDPROC proc = nullptr;
  DWORD tid = 0;
  ATOM atom = 0;
  bool destroying = false;
  bool has_normal = false;  // the restored rectangle of a minimized or maximized window
  RECT normal{};
};

std::optional<LocalWindow> local_window(HWND hwnd);
void add_local_window(HWND hwnd, const LocalWindow& w);
void update_local_window(HWND hwnd, const LocalWindow& w);
void remove_local_window(HWND hwnd);
// True when hwnd belongs to the calling thread.
bool own_window(HWND hwnd);
WNDPROC class_proc(ATOM atom);

// Operations that must run on the thread that owns the window travel as
// messages no program can send (above the 16-bit message range).
inline constexpr UINT kInternalShowWindow = 0x80000001u;    // wParam: the SW_ code
inline constexpr UINT kInternalSetWindowPos = 0x80000002u;  // data: a WINDOWPOS
bool is_internal(UINT msg);
LRESULT handle_internal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

LRESULT call_window_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Sends to a window of any thread; the data a pointer parameter points to
// travels along for the messages that need it.
LRESULT send_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Server calls that report failure through the last error.
std::optional<proto::WindowInfo> window_info(HWND hwnd);
bool set_window_rects(HWND hwnd, UINT flags, HWND after, const RECT& window, const RECT& client);

// The machine's screen and its work area (what the taskbar leaves).
struct ScreenInfo {
  int width = 0, height = 0;
  RECT work{};
};
const ScreenInfo& screen_info();

// The frame a style gives around the client area (classic metrics).
RECT frame_insets(DWORD style, DWORD exstyle, bool menu);
void default_minmax(HWND hwnd, DWORD style, DWORD exstyle, MINMAXINFO& mmi);

}  // namespace user32

// ---- menus, dialogs and modal loops (menu.cpp, dialog.cpp, modal.cpp) ----
#include <functional>
namespace user32 {
// Runs the calling thread's messages until done() holds, giving each posted
// message to filter first (true: consumed) and calling idle whenever the
// queue is empty before it waits. False when WM_QUIT came (it is posted
// again for the outer loop) or the queue failed.
bool modal_loop(const std::function<bool()>& done, const std::function<bool(MSG&)>& filter = {},
                const std::function<void()>& idle = {});
// Wakes a modal loop of the calling thread that waits for a message.
void wake_modal_loop();
// The menu bar of a top-level window, null when it has none.
HMENU menu_bar(HWND hwnd);
void forget_menu_bar(HWND hwnd);
void attach_menu_bar(HWND hwnd, HMENU menu);
// The menu bar's own modal loop, as the keyboard's menu key starts it.
void menu_bar_loop(HWND hwnd);
// Ends the calling thread's open menu when `owner` owns it (WM_CANCELMODE).
void end_menu_of(HWND owner);
// The classes every process has: Button, Static, Edit and the dialog class.
void ensure_builtin_classes();
// Text in the machine's ANSI code page.
std::string ansi_of(const char16_t* text, size_t length);
// Painting (paint.cpp): what message.cpp and defwnd.cpp hand to it.
void paint_notice(HWND hwnd, UINT msg, LPARAM lp);  // before a window procedure runs
void paint_done(HWND hwnd);                         // after it handled WM_PAINT
std::optional<MSG> paint_due(HWND filter, UINT min, UINT max);
LRESULT default_paint(HWND hwnd, UINT msg, WPARAM wp);

}  // namespace user32

// ---- activation, focus, keyboard and hooks (focus.cpp, input.cpp) ----
namespace user32 {
// Sent by the server to a thread whose window gains (wParam WA_ACTIVE or
// WA_CLICKACTIVE) or loses (0) the foreground; lParam: the other thread.
inline constexpr UINT kInternalSetActive = 0x80000003u;
LRESULT activate_internal(HWND hwnd, WPARAM mode, LPARAM other_tid);
// The calling thread's activation change, with its messages; returns the previous active window.
// `focus_first`: the old focus is taken away before the new window is activated.
HWND set_active_here(HWND hwnd, UINT mode, DWORD other_tid, bool focus_first);
BOOL set_foreground(HWND hwnd, UINT mode);
// `leaving` no longer can be active (hidden, minimized, destroyed).
void activate_other(HWND leaving, bool focus_first);
// Brings a window to the top of its band without activating it.
void bring_to_top(HWND hwnd);
void forget_window(HWND hwnd);
void release_capture_in(HWND hwnd);
// A window going out of sight hands the focus it or its children hold to its parent.
void focus_leaves(HWND hwnd);
// Runs the CBT hooks; true when one refuses the operation.
bool cbt_refuses(int code, WPARAM wp, LPARAM lp);
// The count of the machine's hook changes, as the thread's queue reported it.
void hooks_serial_seen(uint32_t serial);
// Keyboard input retrieved from the queue: runs the keyboard hooks. False
// when a hook swallowed it.
bool keyboard_hooks(const MSG& msg, bool remove);
// Mouse input retrieved from the queue (mouse.cpp): the message for the
// window that takes it, after the hit test, activation and WM_SETCURSOR; false
// when there is none for this thread (eaten, or passed to another thread).
bool take_mouse_input(const proto::QueuedMsg& raw, const std::vector<proto::MouseHit>& hits, bool remove, MSG& out);
// What the server told of a window under the mouse input being handled, or null.
const proto::MouseHit* mouse_hit(HWND hwnd);
// DefWindowProc's answers to the mouse (frame.cpp): hit testing, the cursor,
// activation, the caption's buttons, moving and sizing. True when handled.
bool default_mouse(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
}  // namespace user32

// ---- the classic look (draw.cpp, nonclient.cpp, icon.cpp, sysicons.cpp) ----
#include <vector>
namespace user32 {
struct IconImage {
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // 0xAARRGGBB, rows top first; alpha 0 is transparent
};
// An icon of this process at `size` pixels square (0: the standard size).
std::optional<IconImage> icon_image(HICON icon, int size);
// The picture of a system icon (IDI_*) at about `size` pixels.
std::optional<IconImage> system_icon(int id, int size);

// The Windows Classic scheme's colour of a COLOR_* index.
COLORREF sys_color(int index);
bool fill_sys(HDC hdc, const RECT& r, int color);
// A glyph of the Marlett font, its cell as tall as r is small: centred in r,
// or at r's top-left corner where pieces of one picture are laid over each other.
void marlett_glyph(HDC hdc, const RECT& r, char ch, COLORREF color, bool at_origin = false);

// Where the parts of a window's non-client area lie, in window coordinates.
struct NcLayout {
  enum Frame { kNone, kThin, kDialog, kThick } frame = kNone;
  RECT window{};        // the whole window
  RECT inside_frame{};  // within the frame
  RECT caption{};       // the caption bar, empty when the window has none
  bool tool = false;    // a small caption
  RECT close{}, max{}, min{}, help{};  // its buttons, empty when absent
  int caption_text_right = 0;
  RECT menu{};          // the menu bar, empty when none
  RECT client_edge{}, static_edge{};  // the sunken edges' outer rectangles, empty when none
  RECT client{};        // what the frame leaves
};
NcLayout nc_layout(DWORD style, DWORD exstyle, int width, int height, bool has_menu);
// Paints the frame, caption and menu bar (into `hdc` when given, a window DC otherwise).
void paint_nonclient(HWND hwnd, HDC hdc);
// DefWindowProc's WM_NCACTIVATE: the caption's new state, painted at once.
LRESULT nc_activate(HWND hwnd, bool active);
bool nc_is_active(HWND hwnd);
void forget_nonclient(HWND hwnd);
// The caption's title, in the caption font, cut short with an ellipsis.
void draw_caption_text(HDC hdc, const RECT& r, const std::string& title, bool active, bool small);
// How wide the title is in the caption font.
int caption_text_width(HDC hdc, const std::string& title);
// What drawing a menu needs of its items (menu.cpp).
struct MenuEntry {
  UINT flags = 0;  // MF_ type and state bits
  bool sub = false;
  std::string text;
};
std::vector<MenuEntry> menu_entries(HMENU menu);
// A popup's items in its client area and its window's size (menu_paint.cpp).
struct PopupLayout {
  SIZE window{};
  std::vector<RECT> items;
};
PopupLayout popup_layout(const std::vector<MenuEntry>& items);
// The popup's items; `hilite` the highlighted one (-1: none); mnemonics
// underlined when `cues`.
void paint_popup(HDC hdc, const std::vector<MenuEntry>& items, const PopupLayout& layout, int hilite, bool cues);
// The menu bar's items, left to right from the bar's left edge.
std::vector<RECT> menu_bar_layout(const std::vector<MenuEntry>& items, const RECT& bar);
void paint_menu_bar(HWND hwnd, HDC hdc, const RECT& bar);
}  // namespace user32

// ---- the controls' pictures (control_paint.cpp) ----
namespace user32 {
// What a built-in control's picture depends on besides its window.
struct ControlLook {
  UINT check = 0;
  bool pushed = false;
  HANDLE image = nullptr;
  WPARAM image_type = 0;
  HFONT font = nullptr;
  DWORD sel_start = 0, sel_end = 0;
};
void paint_button(HWND hwnd, HDC hdc, const ControlLook& look);
void paint_static(HWND hwnd, HDC hdc, const ControlLook& look);
void paint_edit(HWND hwnd, HDC hdc, const ControlLook& look);
// Asks the parent for a control's colours (WM_CTLCOLOR*), the system's when it leaves them.
HBRUSH control_brush(HWND hwnd, HDC hdc, UINT msg);
// Keyboard cues (focus rectangles, underlined mnemonics) of a window's
// top-level window: hidden until the keyboard is used there.
bool keyboard_cues(HWND hwnd);
void show_keyboard_cues(HWND hwnd);
void forget_keyboard_cues(HWND hwnd);
// Text drawn as a control draws it: in the DC's colour, or embossed when disabled.
void control_text(HDC hdc, HWND hwnd, const std::string& text, RECT r, UINT format, bool enabled);
}  // namespace user32
