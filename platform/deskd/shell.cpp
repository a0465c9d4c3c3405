// The shell's notification area: icons added by programs (the taskbar shows
// them and posts their clicks) and the shell's restart.
#include <algorithm>

#include "server.h"
#include "shell.h"
#include "windows.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t kNotifyAdd = 0, kNotifyModify = 1, kNotifyDelete = 2;
constexpr uint32_t kHasCallback = 1, kHasIcon = 2, kHasTip = 4;
constexpr size_t kMaxTip = 127;
constexpr size_t kMaxIcons = 1024;
constexpr const char* kTaskbarCreated = "TaskbarCreated";
}  // namespace

ShellState& Server::shell() {
  if (!shell_) shell_ = std::make_shared<ShellState>();
  return *shell_;
}

// The icons of a window that is gone (its process ended or it was destroyed)
// leave the area.
void Server::tray_purge() {
  if (!shell_) return;
  WindowState& ws = win();
  size_t before = shell_->icons.size();
  std::erase_if(shell_->icons, [&](const ShellState::Entry& e) { return !ws.find(e.hwnd); });
  if (shell_->icons.size() != before) taskbar_changed();
}

// Icons are keyed by the pair (hwnd, id); stale entries are purged first so a gone window's icons
// cannot match. The taskbar is marked dirty before the op is checked, so even a failed request
// causes a redraw.
uint32_t Server::handle(Ctx&, const proto::tray_notify_req& q, proto::tray_notify_rep&) {
  WindowState& ws = win();
  tray_purge();
  auto& icons = shell().icons;
  auto it = std::find_if(icons.begin(), icons.end(), [&](const ShellState::Entry& e) {
    return e.hwnd == q.hwnd && e.id == q.id;
  });
  taskbar_changed();
  // Only fields whose flag bit is set change: flags 5 (callback and tip) leave the icon as it was.
  auto apply = [&](ShellState::Entry& e) {
    if (q.flags & kHasCallback) e.callback = q.callback;
    if (q.flags & kHasIcon) e.icon = q.icon;
    // The tip is cut at its first NUL or at 127 characters: "ab\0cd" gives "ab", and a
    // 200-character tip without a NUL keeps its first 127.
    if (q.flags & kHasTip) e.tip = q.tip.substr(0, std::min(q.tip.find('\0'), kMaxTip));
  };
  switch (q.op) {
    case kNotifyAdd: {
      Window* w = ws.find(q.hwnd);
      // Adding needs a live window other than the desktop; the entry takes that window's pid.
      if (!w || q.hwnd == ws.desktop) return ERROR_INVALID_WINDOW_HANDLE;
      if (it != icons.end()) return ERROR_ALREADY_EXISTS;
      if (icons.size() >= kMaxIcons) return ERROR_NOT_ENOUGH_MEMORY;
      ShellState::Entry e;
      e.hwnd = q.hwnd;
      e.pid = w->pid;
      e.id = q.id;
      apply(e);
      icons.push_back(std::move(e));
      return 0;
    }
    case kNotifyModify:
      if (it == icons.end()) return ERROR_FILE_NOT_FOUND;
      apply(*it);
      return 0;
    case kNotifyDelete:
      if (it == icons.end()) return ERROR_FILE_NOT_FOUND;
      icons.erase(it);
      return 0;
  }
  return ERROR_INVALID_PARAMETER;
}

// Rectangles come from a taskbar refresh and pair with icons by position; an icon without one
// reports an all-zero rectangle.
uint32_t Server::handle(Ctx&, const proto::tray_list_req&, proto::tray_list_rep& p) {
  tray_purge();
  const std::vector<Rect> rects = tray_icon_rects();
  size_t index = 0;
  for (auto& e : shell().icons) {
    Rect r = index < rects.size() ? rects[index] : Rect{};
    ++index;
    proto::TrayIcon t;
    t.hwnd = e.hwnd;
    t.pid = e.pid;
    t.id = e.id;
    t.callback = e.callback;
    t.icon = e.icon;
    t.tip = e.tip;
    t.left = r.left;
    t.top = r.top;
    t.right = r.right;
    t.bottom = r.bottom;
    p.icons.push_back(std::move(t));
  }
  return 0;
}

// Every icon is dropped, then the registered message is posted to each top-level window except the
// desktop so programs can add their icons again. A failed registration returns its error before
// anything is posted.
uint32_t Server::handle(Ctx& ctx, const proto::shell_restart_req&, proto::shell_restart_rep& p) {
  shell().icons.clear();
  taskbar_changed();
  proto::register_message_rep reg;
  if (uint32_t st = handle(ctx, proto::register_message_req{kTaskbarCreated}, reg)) return st;
  WindowState& ws = win();
  uint32_t count = 0;
  // The loop walks a copy of the top-level list, so changes to that list while posting do not
  // affect it.
  for (uint32_t h : std::vector<uint32_t>(ws.top_level)) {
    if (h == ws.desktop) continue;
    proto::post_message_req post;
    post.hwnd = h;
    post.message = reg.message;
    proto::post_message_rep none;
    // Only successful posts are counted in the reply.
    if (handle(ctx, post, none) == 0) ++count;
  }
  p.message = reg.message;
  p.windows = count;
  return 0;
}

}  // namespace deskd
