// Windows and messages: windows, window HWND, main-window, send, post,
// wait window|gone.
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "context.h"

namespace desk {

namespace {

struct Name {
  const char* name;
  uint32_t value;
};

// The messages a person is likely to name; others are given as numbers.
constexpr Name kMessages[] = {
    {"WM_NULL", 0x0000},          {"WM_CREATE", 0x0001},        {"WM_DESTROY", 0x0002},
    {"WM_MOVE", 0x0003},          {"WM_SIZE", 0x0005},          {"WM_ACTIVATE", 0x0006},
    {"WM_SETFOCUS", 0x0007},      {"WM_KILLFOCUS", 0x0008},     {"WM_ENABLE", 0x000A},
    {"WM_SETTEXT", 0x000C},       {"WM_GETTEXT", 0x000D},       {"WM_GETTEXTLENGTH", 0x000E},
    {"WM_PAINT", 0x000F},         {"WM_CLOSE", 0x0010},         {"WM_QUIT", 0x0012},
    {"WM_QUERYOPEN", 0x0013},     {"WM_SHOWWINDOW", 0x0018},    {"WM_ACTIVATEAPP", 0x001C},
    {"WM_GETMINMAXINFO", 0x0024}, {"WM_COPYDATA", 0x004A},      {"WM_GETICON", 0x007F},
    {"WM_SETICON", 0x0080},       {"WM_KEYDOWN", 0x0100},       {"WM_KEYUP", 0x0101},
    {"WM_CHAR", 0x0102},          {"WM_SYSKEYDOWN", 0x0104},    {"WM_SYSKEYUP", 0x0105},
    {"WM_INITDIALOG", 0x0110},    {"WM_COMMAND", 0x0111},       {"WM_SYSCOMMAND", 0x0112},
    {"WM_TIMER", 0x0113},         {"WM_HSCROLL", 0x0114},       {"WM_VSCROLL", 0x0115},
    {"WM_LBUTTONDOWN", 0x0201},   {"WM_LBUTTONUP", 0x0202},     {"WM_LBUTTONDBLCLK", 0x0203},
    {"WM_RBUTTONDOWN", 0x0204},   {"WM_RBUTTONUP", 0x0205},     {"WM_DEVICECHANGE", 0x0219},
    {"WM_USER", 0x0400},          {"WM_APP", 0x8000},
};

// WS_CAPTION before its two bits; the last two bits name boxes of a top-level
// window and tab-order flags of a child.
constexpr Name kStyles[] = {
    {"WS_POPUP", 0x80000000u},    {"WS_CHILD", 0x40000000u},   {"WS_MINIMIZE", 0x20000000u},
    {"WS_VISIBLE", 0x10000000u},  {"WS_DISABLED", 0x08000000u}, {"WS_CLIPSIBLINGS", 0x04000000u},
    {"WS_CLIPCHILDREN", 0x02000000u}, {"WS_MAXIMIZE", 0x01000000u}, {"WS_CAPTION", 0x00C00000u},
    {"WS_BORDER", 0x00800000u},   {"WS_DLGFRAME", 0x00400000u}, {"WS_VSCROLL", 0x00200000u},
    {"WS_HSCROLL", 0x00100000u},  {"WS_SYSMENU", 0x00080000u}, {"WS_THICKFRAME", 0x00040000u},
};
constexpr Name kChildBits[] = {{"WS_GROUP", 0x00020000u}, {"WS_TABSTOP", 0x00010000u}};
constexpr Name kTopLevelBits[] = {{"WS_MINIMIZEBOX", 0x00020000u}, {"WS_MAXIMIZEBOX", 0x00010000u}};

constexpr Name kExStyles[] = {
    {"WS_EX_DLGMODALFRAME", 0x1},   {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
    {"WS_EX_ACCEPTFILES", 0x10},    {"WS_EX_TRANSPARENT", 0x20},   {"WS_EX_TOOLWINDOW", 0x80},
    {"WS_EX_WINDOWEDGE", 0x100},    {"WS_EX_CLIENTEDGE", 0x200},   {"WS_EX_CONTEXTHELP", 0x400},
    {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_APPWINDOW", 0x40000},
};

constexpr uint32_t WS_EX_TOOLWINDOW = 0x80;
constexpr const char* kDialogClass = "#32770";
constexpr uint32_t WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u,
                   WS_MINIMIZE = 0x20000000u;
constexpr uint32_t WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_COPYDATA = 0x004A, WM_COMMAND = 0x0111;
constexpr uint32_t kErrInvalidWindowHandle = 1400;
constexpr uint32_t kErrMessageSyncOnly = 1159;
constexpr size_t kMaxGetText = 65536;

std::vector<std::string> decode(uint32_t v, std::span<const Name> names) {
  std::vector<std::string> out;
  for (const auto& n : names)
    if ((v & n.value) == n.value) {
      out.push_back(n.name);
      v &= ~n.value;
    }
  if (v) out.push_back(hex32(v));
  return out;
}

std::vector<std::string> decode_style(uint32_t style) {
  auto names = decode(style & ~0x00030000u, kStyles);
  auto low = decode(style & 0x00030000u, (style & WS_CHILD) ? std::span<const Name>(kChildBits)
                                                            : std::span<const Name>(kTopLevelBits));
  names.insert(names.end(), low.begin(), low.end());
  return names;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (auto& e : v) s += (s.empty() ? "" : "|") + e;
  return s.empty() ? "0" : s;
}

uint32_t parse_hwnd(std::string_view text) {
  return static_cast<uint32_t>(parse_number(text, "HWND", 1, 0xFFFFFFFFu));
}

// A message by name (WM_CLOSE, WM_USER+5) or number.
uint32_t parse_message(const std::string& text) {
  std::string base = text, offset;
  if (auto plus = text.find('+'); plus != std::string::npos) {
    base = text.substr(0, plus);
    offset = text.substr(plus + 1);
  }
  for (const auto& n : kMessages) {
    if (iequals(base, n.name)) {
      uint64_t add = offset.empty() ? 0 : parse_number(offset, "message offset", 0, 0xFFFF);
      return static_cast<uint32_t>(n.value + add);
    }
  }
  if (!offset.empty()) throw Failure("unknown message name " + base);
  if (!text.empty() && (text[0] == 'W' || text[0] == 'w'))
    throw Failure("unknown message name " + text + " (give its number instead)");
  return static_cast<uint32_t>(parse_number(text, "message", 0, 0xFFFF));
}

// Signed numbers are written as they are meant, e.g. -1.
uint32_t parse_param(const std::string& text, const char* what) {
  if (!text.empty() && text[0] == '-')
    return static_cast<uint32_t>(-static_cast<int64_t>(parse_number(text.substr(1), what, 0, 0x80000000u)));
  return static_cast<uint32_t>(parse_number(text, what, 0, 0xFFFFFFFFu));
}

json window_json(const proto::WindowInfo& w) {
  return json{{"hwnd", hex32(w.hwnd)},
              {"pid", w.pid},
              {"tid", w.tid},
              {"class", w.class_name},
              {"title", w.title},
              {"visible", (w.style & WS_VISIBLE) != 0},
              {"enabled", (w.style & WS_DISABLED) == 0},
              {"minimized", (w.style & WS_MINIMIZE) != 0},
              {"rect", {w.left, w.top, w.right, w.bottom}},
              {"client", {w.client_left, w.client_top, w.client_right, w.client_bottom}},
              {"parent", w.parent ? json(hex32(w.parent)) : json(nullptr)},
              {"owner", w.owner ? json(hex32(w.owner)) : json(nullptr)}};
}

std::string rect_text(int32_t l, int32_t t, int32_t r, int32_t b) {
  return "(" + std::to_string(l) + "," + std::to_string(t) + ")-(" + std::to_string(r) + "," +
         std::to_string(b) + ")";
}

proto::WindowInfo window_of(Context& ctx, uint32_t hwnd) {
  return readable(ctx, ctx.call<proto::Req::window_info>({hwnd}, "cannot read window " + hex32(hwnd),
                                                         [](uint32_t st) -> std::string {
                                                           if (st == kErrInvalidWindowHandle)
                                                             return "no such window";
                                                           return {};
                                                         }).info);
}

// The programs a PID or a program's name ("KrMnt.exe", any case) stands for.
std::vector<proto::ProcessInfo> programs_named(Context& ctx, const std::string& who) {
  auto ps = ctx.call<proto::Req::ps>({}, "cannot list the processes").processes;
  bool by_pid = !who.empty() && std::all_of(who.begin(), who.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  uint32_t pid = by_pid ? parse_pid(who) : 0;
  std::vector<proto::ProcessInfo> out;
  for (auto& p : ps) {
    if (p.kind != 0 || p.state == 2) continue;
    std::string image = ctx.from_machine(p.image);
    std::string file = image.substr(image.find_last_of("\\/") + 1);
    if (by_pid ? p.pid == pid : iequals(file, who) || iequals(image, who)) out.push_back(p);
  }
  if (out.empty())
    throw Failure(by_pid ? "no program with process id " + who + " runs in the machine"
                         : "no program named " + who + " runs in the machine ('desk ps' lists them)");
  return out;
}

void print_main_window(Context& ctx, const std::string& who) {
  std::vector<std::pair<uint32_t, proto::WindowInfo>> found;
  for (const auto& p : programs_named(ctx, who))
    if (auto w = main_window_of(ctx, p.pid)) found.push_back({p.pid, *w});
  if (found.empty()) throw Failure(who + " has no main window (no top-level window without an owner)");
  if (found.size() > 1) {
    std::string pids;
    for (auto& f : found) pids += (pids.empty() ? "" : ", ") + std::to_string(f.first);
    throw Failure("several programs named " + who + " have a main window (processes " + pids + "): give one PID");
  }
  const proto::WindowInfo& w = found[0].second;
  json j = window_json(w);
  ctx.print(j, hex32(w.hwnd));
}

}  // namespace

// A program's main window as the instance manager's FindProcessMainWindow
// finds it: the first top-level window of the process in Z order that has
// no owner and is not a tool window, and is visible. A program that keeps
// all its windows hidden (KrMnt does) has none by that rule; its dialog,
// a tool window or not, is then the main window of a dialog-based program,
// else its first hidden window.
std::optional<proto::WindowInfo> main_window_of(Context& ctx, uint32_t pid) {
  proto::window_list_req q;
  q.pid = pid;
  auto rep = ctx.call<proto::Req::window_list>(q, "cannot list the windows");
  std::optional<proto::WindowInfo> dialog, hidden;
  for (auto& w : rep.windows) {
    if (w.parent || w.owner) continue;
    bool tool = (w.exstyle & WS_EX_TOOLWINDOW) != 0;
    if ((w.style & WS_VISIBLE) && !tool) return readable(ctx, w);
    if (!dialog && w.class_name == kDialogClass) dialog = readable(ctx, w);
    if (!hidden && !tool) hidden = readable(ctx, w);
  }
  return dialog ? dialog : hidden;
}

void post_command(Context& ctx, uint32_t hwnd, uint16_t id) {
  ctx.call<proto::Req::post_message>({hwnd, 0, WM_COMMAND, id, 0}, "cannot post a command to " + hex32(hwnd),
                                      [](uint32_t st) -> std::string {
                                        return st == kErrInvalidWindowHandle ? "no such window" : "";
                                      });
}

void add_window_verbs(CLI::App& app, Context& ctx) {
  struct ListOpts {
    bool all = false;
    std::string pid, cls, title;
  };
  auto lo = std::make_shared<ListOpts>();
  CLI::App* list = app.add_subcommand("windows", "List the windows of the machine");
  list->add_flag("--all", lo->all, "Child windows too (indented under their parent)");
  list->add_option("--pid", lo->pid, "Only the windows of this process")->option_text("PID");
  list->add_option("--class", lo->cls, "Only windows of this class")->option_text("NAME");
  list->add_option("--title", lo->title, "Only windows with this title")->option_text("T");
  list->footer(
      "Top-level windows are listed in Z order, the topmost first. --class and --title match\n"
      "the whole name in any case, as FindWindow does.");
  list->callback([&ctx, lo] {
    proto::window_list_req q;
    q.pid = lo->pid.empty() ? 0 : parse_pid(lo->pid);
    q.all = lo->all ? 1 : 0;
    auto rep = ctx.call<proto::Req::window_list>(q, "cannot list the windows");
    for (auto& w : rep.windows) w = readable(ctx, w);
    json j = json::array();
    std::string text;
    if (!rep.windows.empty())
      text = "HWND        PID    CLASS            VIS ENA MIN RECT                      OWNER       TITLE\n";
    for (const auto& w : rep.windows) {
      if (!lo->cls.empty() && !iequals(w.class_name, lo->cls)) continue;
      if (!lo->title.empty() && !iequals(w.title, lo->title)) continue;
      j.push_back(window_json(w));
      int depth = 0;
      for (uint32_t p = w.parent; p && depth < 16; ++depth) {
        auto it = std::find_if(rep.windows.begin(), rep.windows.end(),
                               [&](const proto::WindowInfo& o) { return o.hwnd == p; });
        p = it == rep.windows.end() ? 0 : it->parent;
      }
      char line[512];
      std::snprintf(line, sizeof line, "%-11s %-6u %-16s %-3s %-3s %-3s %-25s %-11s %s\n",
                    (std::string(depth * 2, ' ') + hex32(w.hwnd)).c_str(), w.pid,
                    w.class_name.c_str(), (w.style & WS_VISIBLE) ? "yes" : "no",
                    (w.style & WS_DISABLED) ? "no" : "yes", (w.style & WS_MINIMIZE) ? "yes" : "no",
                    rect_text(w.left, w.top, w.right, w.bottom).c_str(),
                    w.owner ? hex32(w.owner).c_str() : "-", w.title.c_str());
      text += line;
    }
    if (j.empty()) text = "no windows";
    ctx.print(j, text);
  });

  auto who = std::make_shared<std::string>();
  CLI::App* mw = app.add_subcommand("main-window", "Print the main window of a program: the one that takes its commands");
  mw->add_option("PROGRAM", *who, "Its process id, or its name as desk ps shows it (KrMnt.exe)")->required();
  mw->footer(
      "The main window is found as FindProcessMainWindow finds it: the first top-level window of\n"
      "the process, in Z order, without an owner, not a tool window, and visible. For a program\n"
      "whose windows are all hidden: its dialog (#32770), else its first hidden window. KrMnt's\n"
      "is its hidden dialog, which takes the commands 32771 (zoom panel) and 32773 (a picture).");
  mw->callback([&ctx, who] { print_main_window(ctx, *who); });

  auto one = std::make_shared<std::string>();
  CLI::App* win = app.add_subcommand("window", "Show everything about one window");
  win->add_option("HWND", *one, "The window handle (see desk windows)")->required();
  win->callback([&ctx, one] {
    auto w = window_of(ctx, parse_hwnd(*one));
    json j = window_json(w);
    j["style"] = decode_style(w.style);
    j["exstyle"] = decode(w.exstyle, kExStyles);
    j["id"] = w.id;
    j["instance"] = hex32(w.instance);
    j["user_data"] = hex32(w.user_data);
    j["wndproc"] = hex32(w.wndproc);
    j["class_style"] = hex32(w.class_style);
    j["icon_small"] = hex32(w.icon_small);
    j["icon_big"] = hex32(w.icon_big);
    std::string t;
    t += "window     " + hex32(w.hwnd) + "\n";
    t += "process    " + std::to_string(w.pid) + " thread " + std::to_string(w.tid) + "\n";
    t += "class      " + w.class_name + " (style " + hex32(w.class_style) + ")\n";
    t += "title      \"" + w.title + "\"\n";
    t += "style      " + hex32(w.style) + " " + joined(decode_style(w.style)) + "\n";
    t += "exstyle    " + hex32(w.exstyle) + " " + joined(decode(w.exstyle, kExStyles)) + "\n";
    t += "rect       " + rect_text(w.left, w.top, w.right, w.bottom) + "\n";
    t += "client     " + rect_text(w.client_left, w.client_top, w.client_right, w.client_bottom) + "\n";
    t += "parent     " + (w.parent ? hex32(w.parent) : std::string("-")) + "\n";
    t += "owner      " + (w.owner ? hex32(w.owner) : std::string("-")) + "\n";
    t += "id         " + std::to_string(w.id) + "\n";
    t += "icons      small " + hex32(w.icon_small) + ", big " + hex32(w.icon_big) + "\n";
    t += "user data  " + hex32(w.user_data) + "\n";
    t += "wndproc    " + hex32(w.wndproc) + " (in process " + std::to_string(w.pid) + ")";
    ctx.print(j, t);
  });

  struct MsgOpts {
    std::string hwnd, msg, wp = "0", lp = "0", data;
    bool has_data = false;
  };
  for (bool post : {false, true}) {
    auto mo = std::make_shared<MsgOpts>();
    CLI::App* v = app.add_subcommand(
        post ? "post" : "send",
        post ? "Post a message to a window" : "Send a message to a window and print the result");
    v->add_option("HWND", mo->hwnd, "The window handle")->required();
    v->add_option("MSG", mo->msg, "A message name (WM_CLOSE, WM_USER+1) or number")->required();
    v->add_option("WPARAM", mo->wp, "Default 0");
    v->add_option("LPARAM", mo->lp, "Default 0");
    if (!post)
      v->add_option("--data", mo->data,
                    "The text WM_COPYDATA carries (LPARAM gives its dwData) or WM_SETTEXT sets")
          ->option_text("TEXT");
    v->callback([&ctx, mo, post, v] {
      uint32_t hwnd = parse_hwnd(mo->hwnd);
      uint32_t msg = parse_message(mo->msg);
      uint32_t wp = parse_param(mo->wp, "WPARAM"), lp = parse_param(mo->lp, "LPARAM");
      auto explain = [](uint32_t st) -> std::string {
        if (st == kErrInvalidWindowHandle) return "no such window";
        if (st == kErrMessageSyncOnly) return "this message points to data and can only be sent";
        return {};
      };
      std::string what = std::string("cannot ") + (post ? "post" : "send") + " to " + hex32(hwnd);
      if (post) {
        if (msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT)
          ctx.fail(kErrMessageSyncOnly, what, explain);
        ctx.call<proto::Req::post_message>({hwnd, 0, msg, wp, lp}, what, explain);
        ctx.print(json{{"posted", true}}, "posted");
        return;
      }
      proto::send_message_req q{hwnd, msg, wp, lp, {}, 0};
      bool has_data = v->count("--data") > 0;
      std::string data = has_data ? ctx.to_machine(mo->data, "--data") : std::string();
      if (msg == WM_COPYDATA) {
        // dwData first, then the bytes, as the receiving process expects them.
        q.data.resize(4);
        std::memcpy(q.data.data(), &lp, 4);
        q.data.insert(q.data.end(), data.begin(), data.end());
      } else if (msg == WM_SETTEXT) {
        if (!has_data) throw Failure("WM_SETTEXT needs --data TEXT");
        q.data.assign(data.begin(), data.end());
        q.data.push_back(0);
      } else if (has_data) {
        throw Failure("--data goes with WM_COPYDATA and WM_SETTEXT only");
      }
      if (msg == WM_GETTEXT && (wp == 0 || wp > kMaxGetText)) q.wparam = kMaxGetText;
      auto rep = ctx.call<proto::Req::send_message>(q, what, explain);
      // desk owns no windows, so nothing is sent to it while it waits.
      int32_t result = static_cast<int32_t>(rep.result);
      if (msg == WM_GETTEXT) {
        std::string text = ctx.from_machine(std::string(rep.data.begin(), rep.data.end()));
        ctx.print(json{{"result", result}, {"text", text}}, std::to_string(result) + " \"" + text + "\"");
      } else {
        ctx.print(json{{"result", result}}, std::to_string(result));
      }
    });
  }

  struct WaitOpts {
    std::string cls, title, hwnd, timeout;
    bool visible = false;
  };
  auto wo = std::make_shared<WaitOpts>();
  CLI::App* wait = ctx.group(app, "wait", "Wait for a condition, with a time bound");
  CLI::App* ww = wait->add_subcommand("window", "Wait until a top-level window exists; print its handle");
  ww->add_option("--class", wo->cls, "Its class")->option_text("NAME");
  ww->add_option("--title", wo->title, "Its title")->option_text("T");
  ww->footer("Give --class, --title or both; each matches the whole name in any case, as FindWindow does.");
  ww->add_flag("--visible", wo->visible, "Only a visible window counts");
  add_timeout_option(ww, wo->timeout);
  ww->callback([&ctx, wo, ww] {
    uint32_t timeout = parse_timeout(wo->timeout);
    bool by_class = ww->count("--class") > 0, by_title = ww->count("--title") > 0;
    if (!by_class && !by_title) throw Failure("give the window's --class, its --title or both", kExitUsage);
    proto::enum_windows_req q;
    q.flags = (by_class ? 1 : 0) | (by_title ? 2 : 0) | (wo->visible ? 8 : 0);
    q.class_name = ctx.to_machine(wo->cls, "--class");
    q.title = ctx.to_machine(wo->title, "--title");
    uint32_t found = 0;
    bool ok = poll_until(timeout, [&] {
      auto rep = ctx.call<proto::Req::enum_windows>(q, "cannot list the windows");
      if (rep.hwnds.empty()) return false;
      found = rep.hwnds.front();
      return true;
    });
    if (!ok) {
      std::string which = by_class ? "of class " + wo->cls : "";
      if (by_title) which += std::string(by_class ? " " : "") + "titled \"" + wo->title + "\"";
      throw Failure("no " + std::string(wo->visible ? "visible " : "") + "window " + which + " appeared within " +
                        seconds(timeout) + " s",
                    kExitTimeout);
    }
    ctx.print(json{{"hwnd", hex32(found)}}, hex32(found));
  });

  auto go = std::make_shared<WaitOpts>();
  CLI::App* wg = wait->add_subcommand("gone", "Wait until a window no longer exists");
  wg->add_option("HWND", go->hwnd, "The window handle")->required();
  add_timeout_option(wg, go->timeout);
  wg->callback([&ctx, go] {
    uint32_t hwnd = parse_hwnd(go->hwnd);
    uint32_t timeout = parse_timeout(go->timeout);
    bool ok = poll_until(timeout, [&] {
      proto::window_info_rep rep;
      return ctx.try_call<proto::Req::window_info>({hwnd}, rep) == kErrInvalidWindowHandle;
    });
    if (!ok)
      throw Failure("window " + hex32(hwnd) + " still exists after " + seconds(timeout) + " s",
                    kExitTimeout);
    ctx.print(json{{"gone", hex32(hwnd)}}, "window " + hex32(hwnd) + " is gone");
  });
}

}  // namespace desk
