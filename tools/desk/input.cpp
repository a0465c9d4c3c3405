// The user's hands: activate, close, minimize, key, cursor, and the hooks
// that watch the keyboard.
#include <array>

#include "context.h"

namespace desk {

namespace {

constexpr uint32_t kErrInvalidWindowHandle = 1400;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t SC_SIZE = 0xF000, SC_MINIMIZE = 0xF020, SC_CLOSE = 0xF060;

uint32_t hwnd_arg(const std::string& text) {
  return static_cast<uint32_t>(parse_number(text, "HWND", 1, 0xFFFFFFFFu));
}

std::string no_window(uint32_t st) { return st == kErrInvalidWindowHandle ? "no such window" : ""; }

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

  // The machine has no pointer to drag the border with: the request carries
  // where the drag ends, and the window's DefWindowProc sizes it.
  auto sized = std::make_shared<std::array<std::string, 3>>();
  CLI::App* rs = app.add_subcommand("resize", "Resize a window, as dragging its bottom-right corner does");
  rs->add_option("HWND", (*sized)[0], "The window handle")->required();
  rs->add_option("WIDTH", (*sized)[1], "The window's new outer width")->required();
  rs->add_option("HEIGHT", (*sized)[2], "The window's new outer height")->required();
  rs->footer("Only windows with a sizing border can be resized this way; the top-left corner stays.");
  rs->callback([&ctx, sized] {
    uint32_t h = hwnd_arg((*sized)[0]);
    uint32_t cx = static_cast<uint32_t>(parse_number((*sized)[1], "WIDTH", 1, 32767));
    uint32_t cy = static_cast<uint32_t>(parse_number((*sized)[2], "HEIGHT", 1, 32767));
    ctx.call<proto::Req::post_message>({h, 0, WM_SYSCOMMAND, SC_SIZE, (cy << 16) | cx},
                                       "cannot resize " + hex32(h), no_window);
    ctx.print(json{{"hwnd", hex32(h)}, {"posted", true}, {"width", cx}, {"height", cy}},
              "resize to " + std::to_string(cx) + " x " + std::to_string(cy) + " requested for " +
                  hex32(h));
  });

  struct KeyOpts {
    bool down = false, up = false, press = false, extended = false;
    std::string vk, scan, to;
  };
  auto ko = std::make_shared<KeyOpts>();
  CLI::App* key = app.add_subcommand("key", "Type a key: into the foreground window's thread, or --to a window");
  key->add_flag("--down", ko->down, "Only press it");
  key->add_flag("--up", ko->up, "Only release it");
  key->add_flag("--press", ko->press, "Press and release it (the default)");
  key->add_option("--vk", ko->vk, "Virtual-key code (e.g. 0x41 for A)")->option_text("N")->required();
  key->add_option("--scan", ko->scan, "Scan code (default 0)")->option_text("N");
  key->add_flag("--extended", ko->extended, "Set the extended-key bit");
  key->add_option("--to", ko->to, "The window that gets it, whatever has the focus")->option_text("HWND");
  key->footer(
      "The virtual-key code and the scan code are independent, so any pair can be sent.\n"
      "With Alt held (--down --vk 0x12 first) keys come as WM_SYSKEYDOWN/WM_SYSKEYUP.");
  key->callback([&ctx, ko] {
    if (ko->down + ko->up + ko->press > 1) throw Failure("give one of --down, --up, --press");
    uint32_t vk = static_cast<uint32_t>(parse_number(ko->vk, "--vk", 1, 255));
    uint32_t scan = ko->scan.empty() ? 0 : static_cast<uint32_t>(parse_number(ko->scan, "--scan", 0, 255));
    uint32_t to = ko->to.empty() ? 0 : hwnd_arg(ko->to);
    std::vector<uint32_t> phases;
    if (!ko->up) phases.push_back(0);
    if (!ko->down) phases.push_back(1);
    json out = json::array();
    std::string text;
    for (uint32_t up : phases) {
      auto rep = ctx.call<proto::Req::key_input>({to, vk, scan, up, ko->extended ? 1u : 0u},
                                                 "cannot type the key", no_window);
      out.push_back({{"hwnd", rep.hwnd ? json(hex32(rep.hwnd)) : json(nullptr)},
                     {"message", rep.message},
                     {"lparam", hex32(rep.lparam)}});
      text += (rep.hwnd ? hex32(rep.hwnd) : std::string("(no window)")) + " " +
              hex32(rep.message) + " " + hex32(rep.lparam) + "\n";
    }
    ctx.print(out, text);
  });

  auto co = std::make_shared<std::pair<std::string, std::string>>();
  CLI::App* cur = app.add_subcommand("cursor", "Show the cursor position, or move it to X Y");
  cur->add_option("X", co->first, "Screen x");
  cur->add_option("Y", co->second, "Screen y");
  cur->callback([&ctx, co] {
    if (!co->first.empty()) {
      if (co->second.empty()) throw Failure("give both X and Y");
      auto coord = [](const std::string& t, const char* what) {
        if (!t.empty() && t[0] == '-') return -static_cast<int32_t>(parse_number(t.substr(1), what, 0, 100000));
        return static_cast<int32_t>(parse_number(t, what, 0, 100000));
      };
      ctx.call<proto::Req::cursor_set>({coord(co->first, "X"), coord(co->second, "Y")},
                                       "cannot move the cursor");
    }
    auto rep = ctx.call<proto::Req::cursor_get>({}, "cannot read the cursor");
    ctx.print(json{{"x", rep.x}, {"y", rep.y}}, std::to_string(rep.x) + " " + std::to_string(rep.y));
  });

  CLI::App* hooks = app.add_subcommand("hooks", "List the hooks set in the machine");
  hooks->callback([&ctx] {
    auto rep = ctx.call<proto::Req::hook_list>({0}, "cannot list the hooks");
    json j = json::array();
    std::string text;
    for (auto h : rep.hooks) {
      h.module = ctx.from_machine(h.module);
      j.push_back({{"hook", h.hook},
                   {"pid", h.pid},
                   {"tid", h.tid},
                   {"type", static_cast<int32_t>(h.id)},
                   {"module", h.module},
                   {"proc", h.proc_name},
                   {"offset", hex32(h.offset)}});
      text += std::to_string(h.hook) + " pid " + std::to_string(h.pid) + " type " +
              std::to_string(static_cast<int32_t>(h.id)) + " " + h.module + " " +
              (h.proc_name.empty() ? "+" + hex32(h.offset) : h.proc_name) + "\n";
    }
    ctx.print(j, text);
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
