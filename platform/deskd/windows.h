// The window table, window classes, registered messages and the per-thread
// message queues of the session server. Window procedures live in the owning
// processes; what is kept here is what other processes may query, and what
// routing a message needs.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol.h"

namespace deskd {

inline constexpr uint32_t WM_QUIT = 0x0012;
// Queue status bits, as GetQueueStatus and the message waits name them.
inline constexpr uint32_t QS_KEY = 0x0001, QS_MOUSEMOVE = 0x0002, QS_MOUSEBUTTON = 0x0004,
                          QS_POSTMESSAGE = 0x0008, QS_TIMER = 0x0010, QS_SENDMESSAGE = 0x0040;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
                          WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
                          WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208;
// The QS_ kind of an input message: the mouse's moves, its buttons, or keys.
inline uint32_t input_kind(uint32_t message) {
  if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (message > WM_MOUSEMOVE && message <= WM_MBUTTONUP) return QS_MOUSEBUTTON;
  return QS_KEY;
}

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Window {
  uint32_t hwnd = 0;
  uint32_t pid = 0, tid = 0;
  uint64_t conn = 0;  // the owning thread's connection
  uint32_t atom = 0;
  std::string class_name;
  uint32_t class_style = 0;
  std::string title;
  uint32_t style = 0, exstyle = 0, id = 0, instance = 0, user_data = 0, wndproc = 0;
  uint32_t parent = 0, owner = 0;  // parent 0: a top-level window
  Rect window, client;             // in the parent's client coordinates
  uint32_t icon_small = 0, icon_big = 0;
  std::vector<uint8_t> extra;      // cbWndExtra
  std::vector<uint32_t> children;  // Z order, top first
  bool unlinked = false;           // out of its parent's list while it is destroyed
};

struct WindowClass {
  uint32_t atom = 0;
  std::string name;
  uint32_t pid = 0;
  uint32_t instance = 0;
  bool global = false;  // CS_GLOBALCLASS: every module of the process sees it
  uint32_t style = 0, wnd_extra = 0, cls_extra = 0;
  uint32_t icon = 0, icon_small = 0, cursor = 0, background = 0, wndproc = 0;
  std::string menu_name;
};

// A message sent from one thread to another, waiting for or in handling.
struct SentMessage {
  uint32_t id = 0;
  uint64_t sender = 0;  // connection id; 0 when no reply is wanted
  uint32_t hwnd = 0, message = 0, wparam = 0, lparam = 0;
  std::vector<uint8_t> data;
};

struct PostedMessage {
  uint32_t hwnd = 0, message = 0, wparam = 0, lparam = 0, time = 0;
  int32_t x = 0, y = 0;
  std::vector<proto::MouseHit> hits;  // mouse input: the windows under it
};

struct WindowTimer {
  uint32_t hwnd = 0, id = 0, elapse = 0, proc = 0;
  bool due = false;        // at most one WM_TIMER pending per timer
  uint64_t due_order = 0;  // due timers are handed out in the order they fell due
  uint64_t event = 0;      // the machine-clock event that marks it due next
  uint64_t serial = 0;     // changes when the timer is set again
};

struct SendResult {
  uint32_t result = 0;
  std::vector<uint8_t> data;
};

// The queue of one thread (one connection).
struct ThreadQueue {
  std::deque<SentMessage> incoming;          // sent to it, not handed out yet
  std::map<uint32_t, SentMessage> handling;  // handed out, reply not yet back
  std::deque<PostedMessage> posted;
  std::deque<PostedMessage> input;           // keyboard and mouse input, after posted messages
  uint32_t active = 0, focus = 0;            // as the thread's user32 reports them
  uint32_t capture = 0;                      // its SetCapture window
  uint32_t new_bits = 0;  // QS_ kinds queued since the thread last looked at its queue
  bool quit = false;
  int32_t quit_code = 0;
  std::vector<WindowTimer> timers;
  uint32_t next_thread_timer = 0x7FFE;       // ids of timers without a window, counting down
  std::map<uint32_t, SendResult> results;    // of this thread's own sends, by send id
  // The get_message (or waiting send_message) the thread is blocked in.
  struct Receive {
    uint32_t seq = 0;
    bool is_send = false;  // answered with a send_message reply
    uint32_t mode = 0, remove = 0, hwnd_filter = 0, min = 0, max = 0, send_id = 0;
    uint32_t types = 0;  // QS_ kinds looked at, 0 all
  };
  std::optional<Receive> blocked;
};

struct WindowState {
  // Slot i holds handle (generation << 16) | i; freed slots are reused last,
  // with a new generation, so a stale handle does not find a new window soon.
  struct Slot {
    uint16_t generation = 0;
    std::optional<Window> window;
  };
  std::vector<Slot> slots;
  std::deque<uint16_t> free_slots;
  std::vector<uint32_t> top_level;  // Z order, top first
  uint32_t desktop = 0;

  std::map<uint32_t, WindowClass> classes;  // by atom
  uint32_t next_class_atom = 0xC000;
  std::map<std::string, uint32_t> messages;  // registered names (lower case)
  uint32_t next_message = 0xC000;
  uint32_t next_send_id = 1;
  uint64_t next_due_order = 0;
  uint64_t next_timer_serial = 0;

  // Activation, input and hooks: one desktop, one keyboard, one cursor.
  uint32_t foreground = 0;
  uint8_t keys[256] = {};  // bit 0x80 down, 0x01 toggled
  int32_t cursor_x = 512, cursor_y = 384;
  uint64_t mouse_conn = 0;  // the thread the last button press went to
  uint32_t last_click_message = 0, last_click_time = 0;  // the last press, for double clicks
  int32_t last_click_x = 0, last_click_y = 0;
  uint32_t double_click_ms = 0;  // 0: the default
  struct Hook {
    uint32_t hook = 0, pid = 0, tid = 0, id = 0, offset = 0;
    std::string module, proc_name;
  };
  std::vector<Hook> hooks;  // in installation order
  uint32_t next_hook = 1;
  uint32_t hooks_serial = 1;  // changes with every hook set or removed

  Window* find(uint32_t hwnd);
};

}  // namespace deskd
