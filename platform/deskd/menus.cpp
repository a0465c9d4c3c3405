// What tools see of the popup menus and message boxes of the machine's
// programs: the items a process publishes for each open popup window, and
// every message box with its answer, plus the machine's automatic answer.
#include <algorithm>

#include "server.h"
#include "windows.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr size_t kMaxItems = 1024;     // of one popup
constexpr size_t kMaxMenus = 256;      // open at once
constexpr size_t kMaxLog = 10000;      // message boxes remembered
constexpr size_t kMaxText = 4096;
}  // namespace

// Holds the popups keyed by window handle and a bounded log of message boxes. An auto_answer of 0
// means boxes stay open for their program to close.
struct DialogsState {
  struct Popup {
    uint32_t pid = 0, owner = 0, level = 0;
    std::vector<proto::MenuItem> items;
  };
  std::map<uint32_t, Popup> popups;  // by window
  std::deque<proto::MsgBox> boxes;   // oldest first
  uint64_t next_seq = 1;
  uint32_t auto_answer = 0;
};

// The state is created on first use and then shared by every handler below.
DialogsState& Server::dialogs() {
  if (!dialogs_) dialogs_ = std::make_shared<DialogsState>();
  return *dialogs_;
}

uint32_t Server::handle(Ctx& ctx, const proto::menu_publish_req& q, proto::menu_publish_rep&) {
  Window* w = win().find(q.hwnd);
  if (!w) return ERROR_INVALID_WINDOW_HANDLE;
  // Only the process that owns the window may publish items for it.
  if (w->pid != ctx.conn.pid) return ERROR_ACCESS_DENIED;
  auto& popups = dialogs().popups;
  // Popups whose windows no longer exist are dropped first, so dead windows never count against
  // kMaxMenus.
  std::erase_if(popups, [&](const auto& p) { return !win().find(p.first); });
  // An empty item list withdraws the window's popup.
  if (q.items.empty()) {
    popups.erase(q.hwnd);
    return 0;
  }
  // A window that already has a popup may replace its items even when kMaxMenus are open. A new
  // window is refused at that point.
  if (q.items.size() > kMaxItems || (popups.size() >= kMaxMenus && !popups.count(q.hwnd)))
    return ERROR_INVALID_PARAMETER;
  DialogsState::Popup p{w->pid, q.owner, q.level, q.items};
  // Each item is stamped with the popup's window, process, owner, level and index, so whatever the
  // caller put in those fields is overwritten. Text is cut to kMaxText.
  for (size_t i = 0; i < p.items.size(); ++i) {
    proto::MenuItem& e = p.items[i];
    e.hwnd = q.hwnd;
    e.pid = w->pid;
    e.owner = q.owner;
    e.level = q.level;
    e.position = static_cast<uint32_t>(i);
    if (e.text.size() > kMaxText) e.text.resize(kMaxText);
  }
  popups[q.hwnd] = std::move(p);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::menu_list_req&, proto::menu_list_rep& p) {
  auto& popups = dialogs().popups;
  std::erase_if(popups, [&](const auto& e) { return !win().find(e.first); });
  std::vector<const DialogsState::Popup*> order;
  for (const auto& [h, pop] : popups) order.push_back(&pop);
  // The map iterates by window handle, and the stable sort keeps that order within a level. Lower
  // levels come first.
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->level < b->level; });
  for (const auto* pop : order) p.items.insert(p.items.end(), pop->items.begin(), pop->items.end());
  start_menu_list(p.items);
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::msgbox_open_req& q, proto::msgbox_open_rep& p) {
  DialogsState& d = dialogs();
  proto::MsgBox b;
  b.seq = d.next_seq++;
  b.time_ms = now();
  b.hwnd = q.hwnd;
  b.pid = ctx.conn.pid;
  b.owner = q.owner;
  b.type = q.type;
  b.open = 1;
  b.caption = q.caption.substr(0, kMaxText);
  b.text = q.text.substr(0, kMaxText);
  // With an automatic answer set, the box is logged as already closed with that answer, and the
  // caller receives the answer in the reply.
  if (d.auto_answer) {
    b.open = 0;
    b.result = d.auto_answer;  // the box reports the button it really took on close
  }
  d.boxes.push_back(b);
  while (d.boxes.size() > kMaxLog) d.boxes.pop_front();
  p.seq = b.seq;
  p.answer = d.auto_answer;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::msgbox_close_req& q, proto::msgbox_close_rep&) {
  // A box matches only if both its sequence number and its process match, so a process can close
  // only its own boxes.
  for (auto& b : dialogs().boxes)
    if (b.seq == q.seq && b.pid == ctx.conn.pid) {
      b.open = 0;
      b.result = q.result;
      return 0;
    }
  return 0;  // dropped from the log meanwhile
}

uint32_t Server::handle(Ctx&, const proto::msgbox_list_req& q, proto::msgbox_list_rep& p) {
  DialogsState& d = dialogs();
  for (auto& b : d.boxes) {
    // An open box whose window is gone is marked closed in the log itself.
    if (b.open && !win().find(b.hwnd)) b.open = 0;  // its program ended
    // With log set, every remembered box is listed. Otherwise only the open ones are.
    if (q.log || b.open) p.boxes.push_back(b);
  }
  p.auto_answer = d.auto_answer;
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::msgbox_auto_req& q, proto::msgbox_auto_rep&) {
  // A button of 0 turns automatic answering off.
  if (q.button > 11) return ERROR_INVALID_PARAMETER;
  dialogs().auto_answer = q.button;
  return 0;
}

}  // namespace deskd
