// The user's hands: activate, close, minimize, resize, key, cursor, and the
// hooks that watch the keyboard.
#include <algorithm>
#include <array>
#include <cctype>

#include "context.h"
#include "keyboard.h"

namespace desk {

namespace {

constexpr uint32_t kErrInvalidWindowHandle = 1400;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t SC_MINIMIZE = 0xF020, SC_CLOSE = 0xF060;
constexpr uint32_t WS_THICKFRAME = 0x00040000u, WS_MINIMIZE = 0x20000000u, WS_MAXIMIZE = 0x01000000u;

uint32_t hwnd_arg(const std::string& text) {
  return static_cast<uint32_t>(parse_number(text, "HWND", 1, 0xFFFFFFFFu));
}

std::string no_window(uint32_t st) { return st == kErrInvalidWindowHandle ? "no such window" : ""; }

// ---- keys --------------------------------------------------------------------

struct KeyEvent {
  rtl::Key key;
  bool up;
};

// Sends the events in order; prints what each became.
void send_keys(Context& ctx, uint32_t to, const std::vector<KeyEvent>& events, bool quiet = false) {
  json out = json::array();
  std::string text;
  for (const KeyEvent& e : events) {
    auto rep = ctx.call<proto::Req::key_input>({to, e.key.vk, e.key.scan, e.up ? 1u : 0u, e.key.extended ? 1u : 0u},
                                               "cannot type the key", no_window);
    out.push_back({{"hwnd", rep.hwnd ? json(hex32(rep.hwnd)) : json(nullptr)},
                   {"message", rep.message},
                   {"lparam", hex32(rep.lparam)}});
    text += (rep.hwnd ? hex32(rep.hwnd) : std::string("(no window)")) + " " + hex32(rep.message) + " " +
            hex32(rep.lparam) + "\n";
  }
  if (!quiet) ctx.print(out, text);
}

bool is_number(std::string_view s) {
  return s.size() > 1 && std::isdigit(static_cast<unsigned char>(s[0])) &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == 'x' || c == 'X'; });
}

// One key of a chord: a name, a character (with Shift when it needs it) or
// a virtual-key code given as a number.
std::vector<rtl::Key> keys_of(std::string_view name) {
  if (is_number(name)) return {rtl::key_of_vk(static_cast<uint8_t>(parse_number(name, "virtual-key code", 1, 255)))};
  if (auto k = rtl::key_by_name(name)) return {*k};
  if (name.size() == 1)
    if (auto typed = rtl::key_for_char(name[0])) {
      if (!typed->shift) return {typed->key};
      return {*rtl::key_by_name("shift"), typed->key};
    }
  throw Failure("unknown key \"" + std::string(name) + "\" (see 'desk help key' for the names)", kExitUsage);
}

// "ctrl+s" or "alt+F4": every key of the chord in the order pressed.
std::vector<rtl::Key> chord_of(std::string_view chord) {
  std::vector<rtl::Key> keys;
  while (!chord.empty()) {
    size_t plus = chord.find('+', 1);  // a leading '+' is the key itself
    std::string_view part = chord.substr(0, plus);
    for (const rtl::Key& k : keys_of(part)) keys.push_back(k);
    if (plus == std::string_view::npos) break;
    chord.remove_prefix(plus + 1);
    if (chord.empty()) throw Failure("a chord cannot end with '+': name the last key", kExitUsage);
  }
  return keys;
}

template <class Opts>
void press_keys(Context& ctx, const Opts& o) {
  if (o.down + o.up + o.press > 1) throw Failure("give one of --down, --up, --press", kExitUsage);
  if (o.vk.empty() == o.keys.empty()) throw Failure("give the KEY to press, or --vk KEY", kExitUsage);
  std::vector<std::vector<rtl::Key>> chords;
  if (!o.vk.empty()) chords.push_back(keys_of(o.vk));
  for (const auto& chord : o.keys) chords.push_back(chord_of(chord));
  if (!o.scan.empty() || o.extended) {
    if (chords.size() != 1) throw Failure("--scan and --extended go with one key", kExitUsage);
    // A scan code given is the raw key: its extended bit is --extended's.
    rtl::Key& main = chords[0].back();
    if (!o.scan.empty()) {
      main.scan = static_cast<uint8_t>(parse_number(o.scan, "--scan", 0, 255));
      main.extended = o.extended;
    }
    if (o.extended) main.extended = true;
  }
  uint32_t to = o.to.empty() ? 0 : hwnd_arg(o.to);
  std::vector<KeyEvent> events;
  for (const auto& chord : chords) {
    if (!o.up)
      for (const rtl::Key& k : chord) events.push_back({k, false});
    if (!o.down)
      for (auto k = chord.rbegin(); k != chord.rend(); ++k) events.push_back({*k, true});
  }
  send_keys(ctx, to, events);
}

void type_text(Context& ctx, const std::string& text, uint32_t to) {
  const rtl::Key shift = *rtl::key_by_name("shift");
  std::vector<KeyEvent> events;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto typed = rtl::key_for_char(c);
    if (!typed) {
      // Name the whole character, also one of several UTF-8 bytes.
      size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      throw Failure("cannot type \"" + text.substr(i, n) +
                    "\": the machine's keyboard (US) has no key for it; nothing was typed "
                    "('desk settext' puts any text into a control)");
    }
    if (typed->shift) events.push_back({shift, false});
    events.push_back({typed->key, false});
    events.push_back({typed->key, true});
    if (typed->shift) events.push_back({shift, true});
  }
  send_keys(ctx, to, events, true);
  ctx.print(json{{"typed", text}, {"keys", events.size() / 2}},
            "typed " + std::to_string(text.size()) + " character" + (text.size() == 1 ? "" : "s"));
}

}  // namespace

void add_input_verbs(CLI::App& app, Context& ctx) {
  auto hwnd = std::make_shared<std::string>();
  CLI::App* act = app.add_subcommand("activate", "Bring a window to the foreground, as a click on it would");
  act->add_option("HWND", *hwnd, "The window handle")->required();
  act->callback([&ctx, hwnd] {
    uint32_t h = hwnd_arg(*hwnd);
    // A click activates: the window's thread hears WA_CLICKACTIVE.
    ctx.call<proto::Req::set_foreground>({h, 2}, "cannot activate " + hex32(h), no_window);
    ctx.print(json{{"foreground", hex32(h)}}, "activated " + hex32(h));
  });

  // Both go as the system menu (and Alt+F4) sends them: WM_SYSCOMMAND.
  for (bool close : {true, false}) {
    auto target = std::make_shared<std::string>();
    CLI::App* v = app.add_subcommand(close ? "close" : "minimize",
                                     close ? "Ask a window to close, as Alt+F4 does"
                                           : "Minimize a window, as its title bar button does");
    v->add_option("HWND", *target, "The window handle")->required();
    v->callback([&ctx, target, close] {
      uint32_t h = hwnd_arg(*target);
      ctx.call<proto::Req::post_message>({h, 0, WM_SYSCOMMAND, close ? SC_CLOSE : SC_MINIMIZE, 0},
                                         std::string("cannot ") + (close ? "close " : "minimize ") +
                                             hex32(h),
                                         no_window);
      ctx.print(json{{"hwnd", hex32(h)}, {"posted", true}},
                std::string(close ? "close" : "minimize") + " requested for " + hex32(h));
    });
  }

  // A drag of the bottom-right corner of the sizing border, the top-left
  // corner staying where it is.
  auto sized = std::make_shared<std::array<std::string, 3>>();
  CLI::App* rs = app.add_subcommand("resize", "Resize a window, dragging its bottom-right corner with the mouse");
  rs->add_option("HWND", (*sized)[0], "The window handle")->required();
  rs->add_option("WIDTH", (*sized)[1], "The window's new outer width")->required();
  rs->add_option("HEIGHT", (*sized)[2], "The window's new outer height")->required();
  rs->footer(
      "Only windows with a sizing border can be resized; the window may keep itself larger or\n"
      "smaller than asked (its tracking size), and the pointer stops at the screen's edge.");
  rs->callback([&ctx, sized] {
    uint32_t h = hwnd_arg((*sized)[0]);
    int32_t cx = static_cast<int32_t>(parse_number((*sized)[1], "WIDTH", 1, 32767));
    int32_t cy = static_cast<int32_t>(parse_number((*sized)[2], "HEIGHT", 1, 32767));
    auto info = [&] {
      return ctx.call<proto::Req::window_info>({h}, "cannot resize " + hex32(h), no_window).info;
    };
    proto::WindowInfo w = info();
    if (!(w.style & WS_THICKFRAME)) throw Failure("window " + hex32(h) + " has no sizing border");
    if (w.style & (WS_MINIMIZE | WS_MAXIMIZE))
      throw Failure("window " + hex32(h) + " is " + ((w.style & WS_MINIMIZE) ? "minimized" : "maximized"));
    mouse_drag(ctx, w.right - 1, w.bottom - 1, w.left + cx - 1, w.top + cy - 1, false);
    w = info();
    int32_t nw = w.right - w.left, nh = w.bottom - w.top;
    ctx.print(json{{"hwnd", hex32(h)}, {"width", nw}, {"height", nh}},
              hex32(h) + " is " + std::to_string(nw) + " x " + std::to_string(nh));
  });

  struct KeyOpts {
    bool down = false, up = false, press = false, extended = false;
    std::string vk, scan, to;
    std::vector<std::string> keys;
  };
  auto ko = std::make_shared<KeyOpts>();
  CLI::App* key = app.add_subcommand("key", "Press keys: into the foreground window's thread, or --to a window");
  key->add_option("KEY", ko->keys, "A key or a chord by name: F10, Return, a, ctrl+s, alt+F4, shift+Tab");
  key->add_flag("--down", ko->down, "Only press them");
  key->add_flag("--up", ko->up, "Only release them");
  key->add_flag("--press", ko->press, "Press and release them (the default)");
  key->add_option("--vk", ko->vk, "One key by its virtual-key code (0x41) or name (A, VK_RETURN)")->option_text("KEY");
  key->add_option("--scan", ko->scan, "Its scan code instead of the keyboard's")->option_text("N");
  key->add_flag("--extended", ko->extended, "Set the extended-key bit");
  key->add_option("--to", ko->to, "The window that gets them, whatever has the focus")->option_text("HWND");
  key->footer(
      "Keys are named as Windows names them (VK_RETURN or RETURN, F10, MENU is Alt) or as\n"
      "xdotool does (Return, BackSpace, Page_Up, KP_Add, ctrl, alt, shift, super), or by the\n"
      "character they type (a, 7, /, and ! as shift+1). A chord's keys go down in order and\n"
      "up in reverse; several KEYs are pressed one after the other. A key gets the scan code\n"
      "and extended bit of the US keyboard; --scan gives the raw scan code (extended only with\n"
      "--extended), so that any pair of codes can be sent. With Alt held keys come as WM_SYSKEYDOWN/WM_SYSKEYUP.");
  key->callback([&ctx, ko] { press_keys(ctx, *ko); });

  struct TypeOpts {
    std::string text, to;
  };
  auto to = std::make_shared<TypeOpts>();
  CLI::App* type = app.add_subcommand("type", "Type a text with the keyboard, key by key");
  type->add_option("TEXT", to->text, "What to type; a line end is Return, a tab is Tab")->required();
  type->add_option("--to", to->to, "The window that gets the keys, whatever has the focus")->option_text("HWND");
  type->footer(
      "Each character is the key of the US keyboard that types it, with Shift when it needs\n"
      "it. A character the keyboard has no key for is refused before anything is typed;\n"
      "'desk settext' puts any text into a control.");
  type->callback([&ctx, to] { type_text(ctx, to->text, to->to.empty() ? 0 : hwnd_arg(to->to)); });

  auto co = std::make_shared<std::pair<std::string, std::string>>();
  CLI::App* cur = app.add_subcommand("cursor", "Show the pointer's position, or move it to X Y");
  cur->add_option("X", co->first, "Screen x");
  cur->add_option("Y", co->second, "Screen y");
  cur->callback([&ctx, co] {
    if (!co->first.empty()) {
      if (co->second.empty()) throw Failure("give both X and Y");
      auto coord = [](const std::string& t, const char* what) {
        if (!t.empty() && t[0] == '-') return -static_cast<int32_t>(parse_number(t.substr(1), what, 0, 100000));
        return static_cast<int32_t>(parse_number(t, what, 0, 100000));
      };
      mouse_input(ctx, coord(co->first, "X"), coord(co->second, "Y"), 0);  // a move, as the mouse makes it
    }
    auto rep = ctx.call<proto::Req::cursor_get>({}, "cannot read the cursor");
    ctx.print(json{{"x", rep.x}, {"y", rep.y}}, std::to_string(rep.x) + " " + std::to_string(rep.y));
  });

  CLI::App* hooks = app.add_subcommand("hooks", "List the hooks set in the machine");
  hooks->callback([&ctx] {
    auto rep = ctx.call<proto::Req::hook_list>({0}, "cannot list the hooks");
    json j = json::array();
    char line[64];
    std::snprintf(line, sizeof line, "%-6s %-7s %-5s %s\n", "HOOK", "PID", "TYPE", "PROCEDURE  MODULE");
    std::string text = line;
    for (auto h : rep.hooks) {
      h.module = ctx.from_machine(h.module);
      j.push_back({{"hook", h.hook},
                   {"pid", h.pid},
                   {"tid", h.tid},
                   {"type", static_cast<int32_t>(h.id)},
                   {"module", h.module},
                   {"proc", h.proc_name},
                   {"offset", hex32(h.offset)}});
      std::snprintf(line, sizeof line, "%-6u %-7u %-5d ", h.hook, h.pid, static_cast<int32_t>(h.id));
      text += line + (h.proc_name.empty() ? "+" + hex32(h.offset) : h.proc_name) + "  " + h.module + "\n";
    }
    ctx.print(j, rep.hooks.empty() ? "no hooks" : text);
  });

  CLI::App* fg = app.add_subcommand("foreground", "Show the foreground window and its thread's focus");
  fg->callback([&ctx] {
    auto rep = ctx.call<proto::Req::get_foreground>({}, "cannot read the foreground window");
    auto h = [](uint32_t v) { return v ? json(hex32(v)) : json(nullptr); };
    ctx.print(json{{"hwnd", h(rep.hwnd)}, {"focus", h(rep.focus)}},
              (rep.hwnd ? hex32(rep.hwnd) : "none") + " focus " + (rep.focus ? hex32(rep.focus) : "none"));
  });
}

}  // namespace desk
