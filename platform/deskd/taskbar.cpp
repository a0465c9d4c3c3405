// The taskbar: its layout, its pixels, and what a click on it does. A click
// on a notification icon reaches the icon's window as the shell reports it,
// the icon's callback message with the mouse message; a click on a window's
// button activates that window, or minimizes it when it is active already.
#include "painter.h"
#include "screen.h"
#include "text.h"

#include <iconv.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "locales.h"
#include "server.h"
#include "shell.h"

namespace deskd {

namespace {
constexpr uint32_t WS_VISIBLE = 0x10000000u, WS_MINIMIZE = 0x20000000u;
constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080u, WS_EX_APPWINDOW = 0x00040000u;
constexpr uint32_t WM_SYSCOMMAND = 0x0112, SC_MINIMIZE = 0xF020, SC_RESTORE = 0xF120;
constexpr uint32_t WA_ACTIVE = 1;
// Where things sit, in pixels of the classic taskbar.
constexpr int32_t kEdge = 2;          // the raised line along its top
constexpr int32_t kButtonTop = 4;     // buttons start this far below its top
constexpr int32_t kButtonHeight = 22;
constexpr int32_t kStartLeft = 2;
constexpr int32_t kGap = 4;           // between the Start button, the windows' buttons and the area
constexpr int32_t kTaskWidth = 160;   // a window's button at most
constexpr int32_t kTaskMinWidth = 40;
constexpr int32_t kIconCell = 20;     // a notification icon with its margin
constexpr int32_t kClockPad = 7;      // on either side of the time

// The Start button's emblem: four coloured panes, the platform's own.
IconImage start_emblem() {
  IconImage img;
  img.width = img.height = kIconSide;
  img.px.assign(kIconSide * kIconSide, 0);
  const uint32_t panes[4] = {0xFFD83B1Eu, 0xFF3E9A2Bu, 0xFF2563C9u, 0xFFE8B017u};
  for (int i = 0; i < 4; ++i) {
    int x0 = 2 + (i % 2) * 6, y0 = 2 + (i / 2) * 6;
    for (int y = y0; y < y0 + 5; ++y)
      for (int x = x0; x < x0 + 5; ++x) img.px[y * kIconSide + x] = panes[i];
  }
  return img;
}

// The time as the taskbar shows it, in the locale's short form.
std::string clock_text(uint32_t locale, int64_t wall_ms) {
  time_t secs = static_cast<time_t>(wall_ms / 1000);
  tm t;
  localtime_r(&secs, &t);
  char buf[32];
  if (locale == 1033) {  // English (United States): h:mm AM
    int h = t.tm_hour % 12;
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h ? h : 12, t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.tm_hour, t.tm_min);
  }
  return buf;
}

std::u32string ascii32(std::string_view s) { return std::u32string(s.begin(), s.end()); }

}  // namespace

// A window title (in the machine's ANSI code page) as characters.
std::u32string Server::ansi_text(const std::string& text) {
  const rtl::LocaleInfo* l = rtl::find_locale(machine_.settings.locale);
  std::string cp = "CP" + std::to_string(l ? l->ansi_code_page : 1252);
  iconv_t cd = iconv_open("UTF-32LE", cp.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return ascii32(text);
  std::u32string out(text.size(), 0);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size(), out_left = out.size() * 4;
  char* o = reinterpret_cast<char*>(out.data());
  while (in_left > 0 && iconv(cd, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) {
    if (errno != EILSEQ && errno != EINVAL) break;
    ++in;  // a byte the code page has no character for is left out
    --in_left;
  }
  iconv_close(cd);
  out.resize(out.size() - out_left / 4);
  return out;
}

TaskbarState::TaskbarState() = default;
TaskbarState::~TaskbarState() = default;

void Server::taskbar_resize(TaskbarState& t, int32_t width, int32_t height) {
  t.bounds = Rect{0, height - TaskbarState::kHeight, width, height};
  t.px.assign(static_cast<size_t>(width) * TaskbarState::kHeight, 0);
  t.dirty = true;
}

void Server::taskbar_changed() {
  if (screen_) screen_->taskbar.dirty = true;
}

// Works out what the taskbar shows and draws it again when that changed.
void Server::taskbar_refresh() {
  ScreenState& s = screen();
  TaskbarState& t = s.taskbar;
  std::string now = clock_text(machine_.settings.locale, wall_ms());
  if (!t.dirty && now == t.clock) return;
  t.dirty = false;
  t.clock = now;
  if (!t.font) t.font = std::make_unique<TaskbarFont>();
  TaskbarFont& font = *t.font;
  WindowState& ws = win();
  GraphicsState& g = gfx();
  tray_purge();
  const auto& entries = shell().icons;

  // The windows that have a button: shown, and either unowned ones that are
  // not tool windows, or those asking for one.
  std::vector<uint32_t> have;
  for (auto it = ws.top_level.rbegin(); it != ws.top_level.rend(); ++it) {
    Window* w = ws.find(*it);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if ((w->exstyle & WS_EX_APPWINDOW) || (!w->owner && !(w->exstyle & WS_EX_TOOLWINDOW))) have.push_back(w->hwnd);
  }
  std::erase_if(t.tasks, [&](const TaskbarState::Task& k) { return std::find(have.begin(), have.end(), k.hwnd) == have.end(); });
  for (uint32_t h : have)
    if (std::none_of(t.tasks.begin(), t.tasks.end(), [&](const TaskbarState::Task& k) { return k.hwnd == h; }))
      t.tasks.push_back({h, {}});

  // Layout, from the left and from the right.
  const Rect& b = t.bounds;
  int32_t top = b.top + kButtonTop;
  const std::u32string start_text = U"Start";
  t.start = Rect{b.left + kStartLeft, top, b.left + kStartLeft + 3 + kIconSide + 3 + font.width(start_text, true) + 6,
                 top + kButtonHeight};
  std::u32string clock = ascii32(t.clock);
  int32_t clock_w = font.width(clock, false) + 2 * kClockPad;
  int32_t tray_w = 1 + 2 + static_cast<int32_t>(entries.size()) * kIconCell + clock_w + 1;
  t.tray = Rect{b.right - 2 - tray_w, top, b.right - 2, top + kButtonHeight};
  t.clock_cell = Rect{t.tray.right - 1 - clock_w, top + 1, t.tray.right - 1, top + kButtonHeight - 1};
  t.icons.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    int32_t x = t.tray.left + 3 + static_cast<int32_t>(i) * kIconCell + (kIconCell - kIconSide) / 2;
    int32_t y = top + (kButtonHeight - kIconSide) / 2;
    t.icons.push_back(Rect{x, y, x + kIconSide, y + kIconSide});
  }
  int32_t tasks_left = t.start.right + kGap, tasks_right = t.tray.left - kGap;
  int32_t n = static_cast<int32_t>(t.tasks.size());
  int32_t each = n ? std::min(kTaskWidth, (tasks_right - tasks_left) / n) : 0;
  if (each < kTaskMinWidth) each = kTaskMinWidth;  // those that do not fit are not shown
  for (int32_t i = 0; i < n; ++i) {
    int32_t l = tasks_left + i * each;
    t.tasks[static_cast<size_t>(i)].rect =
        l + each - 2 <= tasks_right ? Rect{l, top, l + each - 2, top + kButtonHeight} : Rect{};
  }

  // Pixels.
  std::vector<uint32_t> before = t.px;
  Painter p{Canvas{t.px.data(), b.right - b.left, Rect{0, 0, b.right - b.left, TaskbarState::kHeight}}, b};
  p.fill(b, color(kFace));
  p.hline(b.left, b.right, b.top, kLight);
  p.hline(b.left, b.right, b.top + 1, kHighlight);

  bool start_down = (t.pressed == TaskbarState::Part::start && t.inside) || s.start_menu.open;
  p.button(t.start, start_down, false);
  int32_t shift = start_down ? 1 : 0;
  static const IconImage emblem = start_emblem();
  p.icon(emblem, t.start.left + 3 + shift, top + (kButtonHeight - kIconSide) / 2 + shift);
  font.draw(p.text_canvas(t.start), t.start.left + 3 + kIconSide + 3 + shift,
            top + (kButtonHeight - font.height()) / 2 + shift, start_text, color(kText), true);

  Window* fg = ws.find(ws.foreground);
  uint32_t active = 0;
  for (int guard = 0; fg && guard < 64; ++guard) {  // the foreground window or the window owning it
    if (std::any_of(t.tasks.begin(), t.tasks.end(), [&](auto& k) { return k.hwnd == fg->hwnd; })) {
      active = fg->hwnd;
      break;
    }
    fg = fg->owner ? ws.find(fg->owner) : nullptr;
  }
  for (const auto& k : t.tasks) {
    if (empty(k.rect)) continue;
    Window* w = ws.find(k.hwnd);
    if (!w) continue;
    bool pressed = t.pressed == TaskbarState::Part::task && t.pressed_hwnd == k.hwnd && t.inside;
    bool down = pressed || (k.hwnd == active && !(w->style & WS_MINIMIZE));
    p.button(k.rect, down, down && !pressed);
    int32_t d = down ? 1 : 0;
    int32_t x = k.rect.left + 4 + d;
    const IconImage* img = nullptr;
    for (uint32_t icon : {w->icon_small, w->icon_big, class_icon(*w, true), class_icon(*w, false)}) {
      auto it = icon ? g.icons.find(icon) : g.icons.end();
      if (it != g.icons.end() && it->second.image) {
        img = &*it->second.image;
        break;
      }
    }
    if (img) {
      p.icon(*img, x, top + (kButtonHeight - kIconSide) / 2 + d);
      x += kIconSide + 3;
    }
    Rect text_clip{x, k.rect.top + 2, k.rect.right - 4, k.rect.bottom - 2};
    bool bold = k.hwnd == active && !pressed;
    std::u32string title = font.fit(ansi_text(w->title), text_clip.right - x, bold);
    font.draw(p.text_canvas(text_clip), x, top + (kButtonHeight - font.height()) / 2 + d, title, color(kText), bold);
  }

  // The notification area: sunken by a line, its icons, the clock.
  p.ring(t.tray, kShadow, kHighlight);
  for (size_t i = 0; i < entries.size() && i < t.icons.size(); ++i) {
    auto it = entries[i].icon ? g.icons.find(entries[i].icon) : g.icons.end();
    if (it != g.icons.end() && it->second.image) p.icon(*it->second.image, t.icons[i].left, t.icons[i].top);
  }
  font.draw(p.text_canvas(t.clock_cell), t.clock_cell.left + kClockPad,
            t.clock_cell.top + (t.clock_cell.bottom - t.clock_cell.top - font.height()) / 2, clock, color(kText), false);
  if (t.px != before) damage_screen(b);
}

void Server::taskbar_compose(const TaskbarState& t, const Canvas& c) {
  copy_into(c, t.bounds, t.px);
}

uint32_t Server::class_icon(const Window& w, bool small) {
  auto it = win().classes.find(w.atom);
  if (it == win().classes.end()) return 0;
  return small ? it->second.icon_small : it->second.icon;
}

std::vector<Rect> Server::tray_icon_rects() {
  taskbar_refresh();
  return screen().taskbar.icons;
}

// ---- the mouse ----------------------------------------------------------------------

namespace {
bool is_down(uint32_t m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }
bool is_up(uint32_t m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }
}  // namespace

bool Server::taskbar_mouse(Ctx& ctx, uint32_t message, int32_t x, int32_t y, bool dbl) {
  taskbar_refresh();
  TaskbarState& t = screen().taskbar;
  if (!t.holding && !contains(t.bounds, x, y)) return false;
  // Which part is under the pointer.
  TaskbarState::Part part = TaskbarState::Part::none;
  size_t index = 0;
  if (contains(t.start, x, y)) part = TaskbarState::Part::start;
  for (size_t i = 0; i < t.icons.size(); ++i) {
    const Rect& r = t.icons[i];
    Rect cell{r.left - (kIconCell - kIconSide) / 2, t.tray.top + 1, r.right + (kIconCell - kIconSide) / 2, t.tray.bottom - 1};
    if (contains(cell, x, y)) part = TaskbarState::Part::icon, index = i;
  }
  for (size_t i = 0; i < t.tasks.size(); ++i)
    if (contains(t.tasks[i].rect, x, y)) part = TaskbarState::Part::task, index = i;

  // A press on the taskbar gives the shell the foreground, as a click on its
  // window does: a program that opens a menu from its icon takes it back.
  // A task button still knows which window was active.
  if (is_down(message) && !t.holding) {
    t.foreground_at_press = win().foreground;
    shell_takes_foreground();
  }

  // An icon hears every mouse message over it, as its program's callback.
  if (part == TaskbarState::Part::icon) {
    const auto& entries = shell().icons;
    if (index < entries.size() && entries[index].callback) {
      uint32_t m = message;
      if (dbl && index == t.last_down_icon && message == WM_LBUTTONDOWN) m = WM_LBUTTONDBLCLK;
      if (dbl && index == t.last_down_icon && message == WM_RBUTTONDOWN) m = WM_RBUTTONDBLCLK;
      proto::post_message_rep none;
      handle(ctx, proto::post_message_req{entries[index].hwnd, 0, entries[index].callback, entries[index].id, m}, none);
    }
    if (is_down(message)) t.last_down_icon = index;
  } else if (is_down(message)) {
    t.last_down_icon = SIZE_MAX;
  }

  // The Start button opens its menu as it is pressed; the menu takes the mouse from there.
  if (message == WM_LBUTTONDOWN && part == TaskbarState::Part::start) {
    start_menu_open();
    return true;
  }
  if (is_down(message)) {
    t.holding = true;
    if (message == WM_LBUTTONDOWN && (part == TaskbarState::Part::start || part == TaskbarState::Part::task)) {
      t.pressed = part;
      t.pressed_index = index;
      t.pressed_hwnd = part == TaskbarState::Part::task ? t.tasks[index].hwnd : 0;
      t.inside = true;
      t.dirty = true;
    }
  } else if (message == WM_MOUSEMOVE && t.pressed != TaskbarState::Part::none) {
    bool inside = part == t.pressed && (part != TaskbarState::Part::task || t.tasks[index].hwnd == t.pressed_hwnd);
    if (inside != t.inside) t.dirty = true;
    t.inside = inside;
  } else if (is_up(message)) {
    bool clicked = message == WM_LBUTTONUP && t.pressed == part && t.inside &&
                   (part != TaskbarState::Part::task || t.tasks[index].hwnd == t.pressed_hwnd);
    uint32_t hwnd = t.pressed_hwnd;
    if (t.pressed != TaskbarState::Part::none) t.dirty = true;
    t.pressed = TaskbarState::Part::none;
    WindowState& ws = win();
    t.holding = (ws.keys[1] | ws.keys[2] | ws.keys[4]) & 0x80;  // VK_LBUTTON, VK_RBUTTON, VK_MBUTTON
    if (clicked && hwnd) {
      // The active window's button minimizes it; any other brings its window up.
      Window* w = ws.find(hwnd);
      bool minimized = w && (w->style & WS_MINIMIZE);
      proto::post_message_rep none;
      if (w && !minimized && t.foreground_at_press == hwnd) {
        handle(ctx, proto::post_message_req{hwnd, 0, WM_SYSCOMMAND, SC_MINIMIZE, 0}, none);
      } else if (minimized) {
        handle(ctx, proto::post_message_req{hwnd, 0, WM_SYSCOMMAND, SC_RESTORE, 0}, none);  // restoring activates
      } else if (w) {
        proto::set_foreground_rep fg;
        handle(ctx, proto::set_foreground_req{hwnd, WA_ACTIVE}, fg);
      }
    }
  }
  return true;
}

}  // namespace deskd
