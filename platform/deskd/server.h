// deskd: the session server. One per machine directory, one thread, one
// event loop. It owns everything that crosses processes.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "machine.h"
#include "environment.h"
#include "protocol.h"
#include "paths.h"
#include "journal.h"
#include "logfile.h"
#include "registry.h"
#include "screen.h"

namespace deskd {

using Clock = uint64_t;  // milliseconds on the machine's clock
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

struct Process;
struct Connection;
struct ThreadQueue;  // windows.h
struct WindowState;  // windows.h
}  // namespace deskd
namespace devices {
class Handle;  // an open device (devices/)
class Tree;
}  // namespace devices
namespace deskd {

// ---- kernel objects -------------------------------------------------------

struct Section {
  std::string name;
  int fd = -1;
  uint64_t size = 0;
  uint32_t refs = 0;  // handles and views
  ~Section();
};

struct Mutex {
  std::string name;
  Connection* owner = nullptr;  // owning thread
  uint32_t recursion = 0;
  bool abandoned = false;
  uint32_t refs = 0;
};

struct RegHandle {
  std::shared_ptr<reg::Key> key;
};

// A thread made by CreateThread: signaled once it has ended.
struct ThreadObj {
  uint32_t pid = 0, tid = 0;
  bool signaled = false;
  uint32_t exit_code = 259;  // STILL_ACTIVE
};

using Object = std::variant<RegHandle, std::shared_ptr<Section>, std::shared_ptr<Mutex>,
                            std::shared_ptr<devices::Handle>, std::shared_ptr<ThreadObj>>;
// What a wait can be on.
using Waitable = std::variant<std::shared_ptr<Mutex>, std::shared_ptr<ThreadObj>>;

struct View {
  std::shared_ptr<Section> section;
};

// ---- clients --------------------------------------------------------------

struct Process {
  uint32_t pid = 0;
  uint32_t parent = 0;
  uint32_t kind = 0;  // 0 program, 1 tool
  bool spawned = false;  // a child of this server
  bool started = false;  // a thread has waited once: it runs its loop
  bool connected_once = false;
  bool exited = false;
  int exit_code = 0;
  std::string image, cmdline, cwd;
  std::set<Connection*> threads;
  std::map<uint32_t, Object> handles;
  uint32_t next_handle = 4;
  std::map<uint32_t, View> views;
  uint32_t next_view = 1;
  std::map<uint32_t, std::weak_ptr<ThreadObj>> thread_objs;  // by thread id
};

struct PendingWait {
  uint32_t seq = 0;
  std::vector<Waitable> objects;  // the objects waited on
  bool wait_all = false;
  uint32_t wake_mask = 0;   // MsgWaitForMultipleObjects: queue input (QS_ bits) that ends it
  bool input_available = false;  // MWMO_INPUTAVAILABLE: input already queued counts too
  uint64_t timer = 0;  // scheduler id of the time-out, 0 when none
};

struct Connection {
  int fd = -1;
  uint64_t id = 0;
  uint32_t pid = 0, tid = 0, kind = 0;
  bool hello = false;
  Process* process = nullptr;
  bool tracked = false;  // takes part in idle detection once it waited
  std::unique_ptr<PendingWait> wait;
  std::shared_ptr<ThreadQueue> queue;  // its message queue, made on first use
  bool blocked = false;  // waits in the server for a message or a send's result
  bool waiting() const { return wait || blocked; }
  std::vector<uint8_t> in;
  struct Out {
    std::vector<uint8_t> bytes;
    std::vector<int> fds;  // owned, closed once sent
    size_t sent = 0;
  };
  std::deque<Out> out;
  bool want_out = false;  // EPOLLOUT is armed
  bool closing = false;
  bool hangup = false;  // close once the current reply is out
  bool dead = false;    // failed while answering; closed by the loop at a safe point
  std::string peer;
};

// A pending reply whose handler answers later.
struct Later {
  uint64_t conn = 0;
  uint32_t seq = 0;
};

struct TraceLine {
  uint64_t seq;
  Clock time;
  uint32_t pid;
  std::string text;
};

struct Options {
  std::string machine;
  int ready_fd = -1;
  bool persistent = false;
  std::string manifest;
  int linger_ms = 3000;
};

class Server {
 public:
  explicit Server(Options opt);
  ~Server();
  int run();  // returns the exit status

  // Protocol handlers: one per request, found by the generated dispatcher.
  struct Ctx {
    Connection& conn;
    uint32_t seq;
  };
#define DESKD_HANDLER(name) uint32_t handle(Ctx&, const proto::name##_req&, proto::name##_rep&);
  DESKD_HANDLER(hello)
  DESKD_HANDLER(status)
  DESKD_HANDLER(shutdown)
  DESKD_HANDLER(set_persistent)
  DESKD_HANDLER(machine_info)
  DESKD_HANDLER(set_locale)
  DESKD_HANDLER(set_language)
  DESKD_HANDLER(set_drive)
  DESKD_HANDLER(run)
  DESKD_HANDLER(ps)
  DESKD_HANDLER(kill)
  DESKD_HANDLER(process_wait)
  DESKD_HANDLER(reg_open)
  DESKD_HANDLER(reg_create)
  DESKD_HANDLER(reg_close)
  DESKD_HANDLER(reg_query_value)
  DESKD_HANDLER(reg_set_value)
  DESKD_HANDLER(reg_delete_value)
  DESKD_HANDLER(reg_delete_key)
  DESKD_HANDLER(reg_enum_key)
  DESKD_HANDLER(reg_enum_value)
  DESKD_HANDLER(reg_export)
  DESKD_HANDLER(reg_import)
  DESKD_HANDLER(create_section)
  DESKD_HANDLER(open_section)
  DESKD_HANDLER(map_view)
  DESKD_HANDLER(unmap_view)
  DESKD_HANDLER(create_mutex)
  DESKD_HANDLER(open_mutex)
  DESKD_HANDLER(release_mutex)
  DESKD_HANDLER(close_handle)
  DESKD_HANDLER(wait)
  DESKD_HANDLER(create_thread)
  DESKD_HANDLER(thread_exit)
  DESKD_HANDLER(thread_info)
  DESKD_HANDLER(debug_output)
  DESKD_HANDLER(trace_read)
  DESKD_HANDLER(trace_clear)
  DESKD_HANDLER(sound_played)
  DESKD_HANDLER(sounds_read)
  DESKD_HANDLER(clock_set_mode)
  DESKD_HANDLER(clock_advance)
  DESKD_HANDLER(wait_idle)
  DESKD_HANDLER(threads)
  // windows and messages (windows.cpp)
  DESKD_HANDLER(register_class)
  DESKD_HANDLER(unregister_class)
  DESKD_HANDLER(class_info)
  DESKD_HANDLER(create_window)
  DESKD_HANDLER(destroy_window)
  DESKD_HANDLER(unlink_window)
  DESKD_HANDLER(window_info)
  DESKD_HANDLER(get_window_long)
  DESKD_HANDLER(set_window_long)
  DESKD_HANDLER(set_window_text)
  DESKD_HANDLER(set_window_pos)
  DESKD_HANDLER(set_window_icon)
  DESKD_HANDLER(enum_windows)
  DESKD_HANDLER(get_related_window)
  DESKD_HANDLER(window_list)
  DESKD_HANDLER(register_message)
  // message queues (messages.cpp)
  DESKD_HANDLER(post_message)
  DESKD_HANDLER(post_quit)
  DESKD_HANDLER(send_message)
  DESKD_HANDLER(get_message)
  DESKD_HANDLER(set_timer)
  DESKD_HANDLER(kill_timer)
  // devices and the camera (devices_service.cpp)
  DESKD_HANDLER(device_list)
  DESKD_HANDLER(device_add)
  DESKD_HANDLER(device_remove)
  DESKD_HANDLER(device_plug)
  DESKD_HANDLER(device_set)
  DESKD_HANDLER(device_open)
  DESKD_HANDLER(device_control)
  DESKD_HANDLER(camera_state)
  DESKD_HANDLER(camera_regs)
  DESKD_HANDLER(camera_log)
  // window surfaces and icons (surfaces.cpp), the shell's notification area (shell.cpp)
  DESKD_HANDLER(surface_open)
  DESKD_HANDLER(surface_capture)
  DESKD_HANDLER(icon_register)
  DESKD_HANDLER(icon_image)
  DESKD_HANDLER(icon_describe)
  DESKD_HANDLER(tray_notify)
  DESKD_HANDLER(tray_list)
  DESKD_HANDLER(shell_restart)
  DESKD_HANDLER(menu_publish)
  DESKD_HANDLER(menu_list)
  DESKD_HANDLER(msgbox_open)
  DESKD_HANDLER(msgbox_close)
  DESKD_HANDLER(msgbox_list)
  DESKD_HANDLER(msgbox_auto)
  DESKD_HANDLER(set_foreground)
  DESKD_HANDLER(get_foreground)
  DESKD_HANDLER(set_thread_focus)
  DESKD_HANDLER(set_capture)
  DESKD_HANDLER(key_input)
  DESKD_HANDLER(key_state)
  DESKD_HANDLER(hook_set)
  DESKD_HANDLER(hook_remove)
  DESKD_HANDLER(hook_list)
  DESKD_HANDLER(cursor_get)
  // the screen (screen.cpp) and the mouse (mouse.cpp)
  DESKD_HANDLER(screen_info)
  DESKD_HANDLER(set_screen)
  DESKD_HANDLER(surface_damage)
  DESKD_HANDLER(screen_capture)
  DESKD_HANDLER(mouse_input)
  DESKD_HANDLER(input_forward)
  DESKD_HANDLER(windows_at)
  DESKD_HANDLER(double_click_time)
#undef DESKD_HANDLER

  // ---- used across the server's modules ----
  Clock now() const;
  // The machine's date and time, in milliseconds since 1970: the host's when
  // the machine started, moved on by the machine clock (manual or real).
  int64_t wall_ms() const { return wall_start_ms_ + static_cast<int64_t>(now()); }
  // Schedules fn at `due` on the machine clock; returns an id for cancel().
  uint64_t schedule(Clock due, std::function<void()> fn);
  void cancel(uint64_t id);
  // Real-time deadlines (requests with time-outs in real seconds).
  uint64_t schedule_real(uint64_t due_real_ms, std::function<void()> fn);
  static uint64_t real_ms();

  template <class Rep>
  void reply_later(const Later& l, uint32_t status, const Rep& rep);
  void log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  // loop
  bool listen_socket(std::string& error);
  void accept_clients();
  // Reads what has arrived and handles its frames; `to_end` reads on to the
  // end of the stream (or EAGAIN), for a peer known to be gone.
  void read_client(Connection& c, bool to_end = false);
  void handle_frame(Connection& c, const proto::RequestHeader& h, std::span<const uint8_t> body);
  void queue_reply(Connection& c, uint32_t seq, uint32_t status, proto::Writer& w);
  void flush(Connection& c);
  void drop(Connection& c, const char* why);
  // Marks a connection for closing; used where a handler may be on the stack.
  void fail_later(Connection& c, const char* why);
  void drop_dead();
  void reap_children();
  void run_due();
  int next_timeout_ms() const;
  Connection* find_conn(uint64_t id);

  // processes and objects
  Process& process_for(uint32_t pid);
  void process_gone(Process& p);
  void release_thread(Connection& c);
  void release_process_objects(Process& p);
  uint32_t add_handle(Process& p, Object o);
  Object* find_handle(Process& p, uint32_t h);
  void release_object(Object& o);
  // An object became available: the waits on it are tried again.
  void object_signaled(const Waitable& o);
  void mutex_released(const std::shared_ptr<Mutex>& m) { object_signaled(m); }
  void thread_ended(Process& p, uint32_t tid, uint32_t code);
  bool queue_wakes(Connection& c) const;  // a message wait's queue input has come
  bool try_satisfy(Connection& c);
  void finish_wait(Connection& c, uint32_t result);
  reg::KeyPtr key_for(Connection& c, uint32_t hkey, uint32_t& err);
  void load_hives();
  bool save_hives();
  // The hives and the journal of changes made since they were saved.
  void open_registry();
  void close_registry();
  // Journals an acknowledged change before its reply goes out; returns the
  // request's status.
  uint32_t registry_changed(const reg::Change& change);
  void compact_registry();
  rtl::DriveMap drive_map() const;

  // clock and idleness
  bool idle(std::string* why = nullptr) const;
  void pump();
  void set_manual(bool manual);

  // windows and message queues
  WindowState& win();
  devices::Tree& device_tree();  // loaded on first use
  ThreadQueue& queue_of(Connection& c);
  void windows_thread_gone(Connection& c);
  void windows_process_gone(Process& p);
  void destroy_window_tree(uint32_t hwnd);
  Connection* window_thread(uint32_t hwnd, uint32_t& err);
  void arm_timer(uint64_t conn, uint32_t hwnd, uint32_t id, uint64_t serial, Clock due);
  void queue_changed(Connection& c);  // answers a blocked get_message when it can be
  bool try_deliver(Connection& c);
  void complete_send(uint64_t sender, uint32_t send_id, uint32_t result,
                     std::vector<uint8_t> data);

  void write_log_line(std::string_view text);
  void flush_repeated_lines(bool all);
  void arm_repeat_timer();
  void trace_append(uint32_t pid, std::string text);
  void notify_trace_waiters();
  void notify_process_waiters(uint32_t pid);

  Options opt_;
  Machine machine_;
  reg::Registry registry_;
  reg::Journal journal_;
  uint64_t compaction_timer_ = 0;  // a real-time timer while changes wait for the hives
  std::vector<std::string> problems_;
  int listen_fd_ = -1, epoll_fd_ = -1, signal_fd_ = -1;
  bool quit_ = false;
  // Read once: the environment is fixed for the server's life, and looking
  // it up for every request cost more than handling most requests.
  const bool protocol_trace_ = proto::trace_enabled();
  uint64_t next_conn_id_ = 1;
  std::map<uint64_t, std::unique_ptr<Connection>> conns_;
  std::map<int, Connection*> by_fd_;
  std::map<uint32_t, std::unique_ptr<Process>> processes_;
  std::map<std::string, std::weak_ptr<Section>> named_sections_;
  std::map<std::string, std::weak_ptr<Mutex>> named_mutexes_;
  uint64_t last_client_gone_ = 0;

  // clock
  bool manual_ = false;
  Clock manual_now_ = 0;
  int64_t real_offset_ = 0;  // machine time = real_ms() + offset in real mode
  int64_t wall_start_ms_ = 0;  // the host's date and time at machine time 0
  struct Timer {
    Clock due;
    uint64_t id;
    bool operator<(const Timer& o) const { return due != o.due ? due < o.due : id < o.id; }
  };
  std::set<Timer> timers_;
  std::map<uint64_t, std::pair<Clock, std::function<void()>>> timer_fns_;
  std::set<Timer> real_timers_;
  std::map<uint64_t, std::pair<uint64_t, std::function<void()>>> real_fns_;
  uint64_t next_timer_id_ = 1;
  struct Advance {
    Later who;
    Clock target;
    uint64_t deadline_timer;
  };
  std::unique_ptr<Advance> advance_;
  std::vector<std::pair<Later, uint64_t>> idle_waiters_;  // with their real timer

  // the server's own log (deskd.log, also the programs' standard error)
  BoundedLog server_log_;
  RepeatFilter repeats_;
  uint64_t repeat_timer_ = 0;

  // debug output: the recent lines, and all of them in debug.log
  std::deque<TraceLine> trace_;
  size_t trace_bytes_ = 0;  // of the kept lines' texts
  uint64_t trace_seq_ = 0;
  BoundedLog debug_log_;
  struct TraceWaiter {
    Later who;
    uint64_t after;
    uint32_t pid;
    uint64_t timer;
  };
  std::vector<TraceWaiter> trace_waiters_;
  std::vector<proto::SoundEntry> sounds_;  // every sound played, in order
  struct ExitWaiter {
    Later who;
    uint32_t pid;
    uint64_t timer;
  };
  std::vector<ExitWaiter> exit_waiters_;
  std::map<uint32_t, int> exit_codes_;  // of processes that ended, for late waiters

  std::shared_ptr<WindowState> win_;  // the window table, classes and atoms
  std::shared_ptr<devices::Tree> devices_;  // the USB devices and the camera driver
  std::shared_ptr<struct GraphicsState> gfx_;  // window surfaces and icons (surfaces.cpp)
  std::shared_ptr<struct ShellState> shell_;   // the notification area (shell.cpp)
  GraphicsState& gfx();
  ShellState& shell();
  void tray_purge();  // drops the icons of windows that are gone

  // The screen (screen.cpp): what changed is composed again when asked.
  std::shared_ptr<struct ScreenState> screen_;
  ScreenState& screen();
  bool resize_screen(int32_t width, int32_t height);
  void damage_screen(const Rect& r);
  void damage_window(uint32_t hwnd);  // where the window is on the screen
  Rect work_area();
  void compose(const Rect& area);
  // The taskbar (taskbar.cpp).
  void taskbar_resize(struct TaskbarState& t, int32_t width, int32_t height);
  void taskbar_changed();  // what it shows may differ now
  void taskbar_refresh();
  void taskbar_compose(const TaskbarState& t, const Canvas& c);
  // A mouse message at (x, y): true when the taskbar took it.
  bool taskbar_mouse(Ctx& ctx, uint32_t message, int32_t x, int32_t y, bool dbl);
  // The foreground window, if any, loses the foreground to the shell (its thread is told).
  void shell_takes_foreground();
  uint32_t class_icon(const Window& w, bool small);
  std::vector<Rect> tray_icon_rects();  // where the notification icons are, in their order
  std::u32string ansi_text(const std::string& text);
  // The Start menu (startmenu.cpp).
  void start_menu_open();
  void start_menu_close(size_t keep);  // the levels left open, 0 all
  // A mouse message while the menu is open: true, it takes them all.
  bool start_menu_mouse(Ctx& ctx, uint32_t message, int32_t x, int32_t y);
  bool start_menu_key(uint32_t vk, bool up);  // true when the menu took the key
  void start_menu_compose(const Canvas& c);
  void start_menu_list(std::vector<proto::MenuItem>& out);  // its items, as tools see menus
  std::vector<StartMenu::Item> start_programs();
  void start_menu_layout(StartMenu::Level& level, int32_t left, int32_t bottom, int32_t top);
  void start_menu_paint(StartMenu::Level& level);
  void start_menu_submenu(size_t index);
  void start_menu_hot(size_t level, int hot);
  // The mouse (mouse.cpp).
  uint32_t mouse_event(Ctx& ctx, uint32_t message);
  std::vector<proto::MouseHit> hits_at(int32_t x, int32_t y, bool& on_taskbar);
  std::shared_ptr<struct DialogsState> dialogs_;  // open menus, message boxes (menus.cpp)
  DialogsState& dialogs();
};

template <class Rep>
void Server::reply_later(const Later& l, uint32_t status, const Rep& rep) {
  Connection* c = find_conn(l.conn);
  if (!c) return;
  proto::Writer w;
  if (status == 0) encode(w, rep);
  queue_reply(*c, l.seq, status, w);
}

}  // namespace deskd
