// The Start menu, as the classic shell shows it above the Start button: a
// menu of "Programs" (what the machine has installed under Program Files,
// started when chosen), "Documents" and the shell's other entries, which this
// machine does not have and shows grayed. It takes the mouse while it is open:
// an item with a submenu opens it when the pointer has rested on it for the
// menu show delay (on the machine's clock) or at once when clicked, a click
// on a program starts it, a click anywhere else or Escape closes it. The server draws it on top
// of everything, as it draws the taskbar.
#include <algorithm>
#include <filesystem>

#include "ascii.h"
#include "classic.h"
#include "painter.h"
#include "screen.h"
#include "server.h"
#include "text.h"

namespace deskd {

namespace {
constexpr uint32_t MF_GRAYED = 0x1, MF_POPUP = 0x10;
constexpr uint32_t VK_ESCAPE = 0x1B;

// A classic popup menu's measures: the frame on each side, the columns left
// and right of the text, an item's height.
constexpr int32_t kFrame = 3;
constexpr int32_t kCheckColumn = 17, kArrowColumn = 17;
constexpr int32_t kItemHeight = 17;
constexpr size_t kMaxPrograms = 64;

bool is_down(uint32_t m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }
bool is_up(uint32_t m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }

bool iless(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(rtl::ascii_lower(x)) < static_cast<unsigned char>(rtl::ascii_lower(y));
  });
}

bool is_exe(const std::filesystem::path& p) {
  return rtl::iequals(p.extension().string(), ".exe");
}

}  // namespace

// What the machine can run: the programs in Program Files and its folders.
std::vector<StartMenu::Item> Server::start_programs() {
  std::vector<StartMenu::Item> out;
  std::string err;
  auto root = rtl::to_host("C:\\Program Files", drive_map(), err);
  if (!root) return out;
  std::error_code ec;
  namespace fs = std::filesystem;
  auto add = [&](const fs::path& host, const std::string& win) {
    if (out.size() < kMaxPrograms && is_exe(host) && fs::is_regular_file(host, ec))
      out.push_back({host.stem().string(), win, 0, {}});
  };
  for (const auto& e : fs::directory_iterator(*root, ec)) {
    std::string name = e.path().filename().string();
    if (e.is_directory(ec)) {
      for (const auto& f : fs::directory_iterator(e.path(), ec))
        add(f.path(), "C:\\Program Files\\" + name + "\\" + f.path().filename().string());
    } else {
      add(e.path(), "C:\\Program Files\\" + name);
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return iless(a.text, b.text); });
  return out;
}

void Server::start_menu_layout(StartMenu::Level& level, int32_t left, int32_t bottom, int32_t top) {
  ScreenState& s = screen();
  TaskbarFont& font = *s.taskbar.font;
  int32_t text = 0;
  for (const auto& it : level.items) text = std::max(text, font.width(ansi_text(it.text), false));
  int32_t w = kFrame + kCheckColumn + text + kArrowColumn + kFrame;
  int32_t h = 2 * kFrame + kItemHeight * static_cast<int32_t>(level.items.size());
  // Kept on the screen above the taskbar: opened upwards from `bottom`, or
  // downwards from `top` as far as there is room.
  int32_t limit = s.taskbar.bounds.top;
  int32_t y = top >= 0 ? std::min(top, limit - h) : bottom - h;
  y = std::max(y, 0);
  left = std::min(left, s.width - w);
  level.bounds = Rect{left, y, left + w, y + h};
  for (size_t i = 0; i < level.items.size(); ++i) {
    int32_t t = y + kFrame + kItemHeight * static_cast<int32_t>(i);
    level.items[i].rect = Rect{left + kFrame, t, left + w - kFrame, t + kItemHeight};
  }
}

void Server::start_menu_paint(StartMenu::Level& level) {
  TaskbarFont& font = *screen().taskbar.font;
  const Rect& b = level.bounds;
  int32_t w = b.right - b.left;
  level.px.assign(static_cast<size_t>(w) * (b.bottom - b.top), 0);
  Painter p{Canvas{level.px.data(), w, Rect{0, 0, w, b.bottom - b.top}}, b};
  p.fill(b, color(kMenu));
  // A raised frame, as a popup menu's.
  p.ring(b, kLight, kDarkShadow);
  p.ring(Rect{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, kHighlight, kShadow);
  for (size_t i = 0; i < level.items.size(); ++i) {
    const StartMenu::Item& it = level.items[i];
    const Rect& r = it.rect;
    bool lit = static_cast<int>(i) == level.hot;
    bool grayed = (it.flags & MF_GRAYED) != 0;
    if (lit) p.fill(r, color(kSelected));
    int32_t ty = r.top + (kItemHeight - font.height()) / 2;
    Canvas tc = p.text_canvas(r);
    std::u32string text = ansi_text(it.text);
    if (grayed && !lit) font.draw(tc, r.left + kCheckColumn + 1, ty + 1, text, color(kHighlight), false);
    uint32_t ink = color(grayed ? kGrayText : lit ? kSelectedText : kMenuText);
    font.draw(tc, r.left + kCheckColumn, ty, text, ink, false);
    if (it.flags & MF_POPUP) {  // the submenu's arrow, pointing right
      int32_t ax = r.right - kArrowColumn + (kArrowColumn - 4) / 2, ay = r.top + (kItemHeight - 7) / 2;
      for (int32_t col = 0; col < 4; ++col)
        p.fill(Rect{ax + col, ay + col, ax + col + 1, ay + 7 - col}, ink);
    }
  }
  damage_screen(b);
}

void Server::start_menu_open() {
  ScreenState& s = screen();
  StartMenu& m = s.start_menu;
  taskbar_refresh();  // the font and the Start button's place
  m.levels.clear();
  StartMenu::Level main;
  main.items = {{"Programs", "", MF_POPUP, {}},
                {"Documents", "", MF_POPUP, {}},
                {"Help and Support", "", MF_GRAYED, {}},
                {"Run...", "", MF_GRAYED, {}}};
  start_menu_layout(main, 0, s.taskbar.bounds.top, -1);
  start_menu_paint(main);
  m.levels.push_back(std::move(main));
  m.open = true;
  taskbar_changed();  // the Start button stays pushed in
}

void Server::start_menu_close(size_t keep) {
  StartMenu& m = screen().start_menu;
  cancel(m.opening);
  m.opening = 0;
  while (m.levels.size() > keep) {
    damage_screen(m.levels.back().bounds);
    m.levels.pop_back();
  }
  if (!m.levels.empty()) return;
  m.open = false;
  taskbar_changed();
}

// Opens the submenu of the main menu's item `index`, closing another one.
void Server::start_menu_submenu(size_t index) {
  StartMenu& m = screen().start_menu;
  if (!m.open || index >= m.levels[0].items.size()) return;
  if (m.levels.size() > 1 && m.levels[1].parent == index) return;
  start_menu_close(1);
  StartMenu::Level sub;
  sub.parent = index;
  if (m.levels[0].items[index].text == "Programs") sub.items = start_programs();
  if (sub.items.empty()) sub.items.push_back({"(Empty)", "", MF_GRAYED, {}});
  const Rect& at = m.levels[0].items[index].rect;
  start_menu_layout(sub, m.levels[0].bounds.right - kFrame, 0, at.top - kFrame);
  start_menu_paint(sub);
  m.levels.push_back(std::move(sub));
}

void Server::start_menu_hot(size_t level, int hot) {
  StartMenu::Level& l = screen().start_menu.levels[level];
  if (l.hot == hot) return;
  l.hot = hot;
  start_menu_paint(l);
}

bool Server::start_menu_mouse(Ctx& ctx, uint32_t message, int32_t x, int32_t y) {
  StartMenu& m = screen().start_menu;
  if (!m.open) return false;
  // The level and item under the pointer, the front one first.
  int level = -1, item = -1;
  for (int l = static_cast<int>(m.levels.size()) - 1; l >= 0 && level < 0; --l) {
    const auto& lv = m.levels[static_cast<size_t>(l)];
    if (!contains(lv.bounds, x, y)) continue;
    level = l;
    for (size_t i = 0; i < lv.items.size(); ++i)
      if (contains(lv.items[i].rect, x, y)) item = static_cast<int>(i);
  }
  if (level < 0) {
    // A press outside closes it; on the Start button too, which opened it.
    if (is_down(message)) start_menu_close(0);
    return true;
  }
  auto& lv = m.levels[static_cast<size_t>(level)];
  if (message == WM_MOUSEMOVE) {
    if (item < 0) return true;
    if (level > 0 || lv.hot == item) {
      start_menu_hot(static_cast<size_t>(level), item);
      return true;
    }
    // Another item of the main menu: its submenu, if it has one, opens once
    // the pointer has rested there.
    start_menu_close(1);
    start_menu_hot(0, item);
    if (lv.items[static_cast<size_t>(item)].flags & MF_POPUP) {
      auto index = static_cast<size_t>(item);
      m.opening = schedule(now() + rtl::kMenuShowDelay, [this, index] {
        StartMenu& sm = screen().start_menu;
        sm.opening = 0;
        if (sm.open && sm.levels[0].hot == static_cast<int>(index)) start_menu_submenu(index);
      });
    }
    return true;
  }
  if (!is_up(message) || item < 0) return true;
  StartMenu::Item chosen = lv.items[static_cast<size_t>(item)];
  if (chosen.flags & MF_GRAYED) return true;
  if (chosen.flags & MF_POPUP) {
    cancel(m.opening);
    m.opening = 0;
    start_menu_hot(static_cast<size_t>(level), item);
    start_menu_submenu(static_cast<size_t>(item));
    return true;
  }
  start_menu_close(0);
  if (!chosen.image.empty()) {
    proto::run_req q;
    q.image = chosen.image;
    proto::run_rep p;
    if (uint32_t st = handle(ctx, q, p)) log("the Start menu cannot start %s: error %u", chosen.image.c_str(), st);
  }
  return true;
}

bool Server::start_menu_key(uint32_t vk, bool up) {
  StartMenu& m = screen().start_menu;
  if (!m.open || vk != VK_ESCAPE) return false;
  // Escape closes the menu in front; the key's release goes its usual way.
  if (!up) start_menu_close(m.levels.size() - 1);
  return !up;
}

void Server::start_menu_compose(const Canvas& c) {
  for (const auto& lv : screen().start_menu.levels) copy_into(c, lv.bounds, lv.px);
}

void Server::start_menu_list(std::vector<proto::MenuItem>& out) {
  StartMenu& m = screen().start_menu;
  for (size_t l = 0; l < m.levels.size(); ++l)
    for (size_t i = 0; i < m.levels[l].items.size(); ++i) {
      const auto& it = m.levels[l].items[i];
      proto::MenuItem e;
      e.hwnd = win().desktop;
      e.level = static_cast<uint32_t>(l);
      e.position = static_cast<uint32_t>(i);
      e.id = static_cast<uint32_t>(i + 1);
      e.flags = it.flags;
      e.text = it.text;
      e.left = it.rect.left;
      e.top = it.rect.top;
      e.right = it.rect.right;
      e.bottom = it.rect.bottom;
      out.push_back(std::move(e));
    }
}

}  // namespace deskd
