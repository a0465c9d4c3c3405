// The shell: tray (list, with each icon's place on the screen), tray click
// (with the mouse, at the icon), shell restart, wait tray.
#include <time.h>

#include "context.h"

namespace desk {

namespace {

// An icon as the area reports it, plus the module and icon-group name the machine gives for its
// picture.
struct Icon {
  proto::TrayIcon t;
  std::string module, name;  // empty when the icon is not one the machine knows
};

// One tray_list request, then one icon_describe per icon with a nonzero handle; a failed describe
// only leaves module and name empty, it does not fail the listing.
std::vector<Icon> tray_icons(Context& ctx) {
  auto rep = ctx.call<proto::Req::tray_list>({}, "cannot read the notification area");
  std::vector<Icon> out;
  for (auto& t : rep.icons) {
    Icon i{t, {}, {}};
    // Only the tip is converted from the machine's encoding; the other fields stay as reported.
    i.t.tip = ctx.from_machine(t.tip);
    proto::icon_describe_rep d;
    if (t.icon && ctx.try_call<proto::Req::icon_describe>({t.icon}, d) == 0) {
      i.module = ctx.from_machine(d.module);
      i.name = ctx.from_machine(d.name);
    }
    out.push_back(std::move(i));
  }
  return out;
}

// "-" without a picture, the bare hex handle when the machine cannot describe it, else the handle
// followed by module and name.
std::string icon_text(const Icon& i) {
  if (!i.t.icon) return "-";
  if (i.module.empty()) return hex32(i.t.icon);
  return hex32(i.t.icon) + " (" + i.module + " " + i.name + ")";
}

// Absent callback, icon, module and name become JSON null rather than "0" or ""; rect is [left,
// top, right, bottom].
json icon_json(size_t index, const Icon& i) {
  return json{{"index", index},
              {"hwnd", hex32(i.t.hwnd)},
              {"pid", i.t.pid},
              {"uid", i.t.id},
              {"callback", i.t.callback ? json(hex32(i.t.callback)) : json(nullptr)},
              {"icon", i.t.icon ? json(hex32(i.t.icon)) : json(nullptr)},
              {"icon_module", i.module.empty() ? json(nullptr) : json(i.module)},
              {"icon_name", i.name.empty() ? json(nullptr) : json(i.name)},
              {"tip", i.t.tip},
              {"rect", {i.t.left, i.t.top, i.t.right, i.t.bottom}}};
}

// A template because the options struct is declared inside add_tray_verbs and cannot be named
// here.
template <class Opts>
void wait_for_icon(Context& ctx, const Opts& o) {
  uint32_t timeout = parse_timeout(o.timeout);
  // No --icon means icon 0; numbers run from 0 to 65535.
  size_t index = o.icon.empty() ? 0 : parse_number(o.icon, "icon number", 0, 0xFFFF);
  if (o.changed && !o.image.empty()) throw Failure("give --image or --changed, not both", kExitUsage);
  // A known picture compares by module and name, an unknown one by its handle, so a new handle for
  // the same named picture is no change.
  auto picture = [](const Icon& i) { return i.name.empty() ? hex32(i.t.icon) : i.module + " " + i.name; };
  std::vector<Icon> icons;
  std::string before;
  // With --changed the icon must exist when the wait starts; its absence fails at once rather than
  // after the timeout.
  if (o.changed) {
    icons = tray_icons(ctx);
    if (icons.size() <= index) throw Failure("no icon " + std::to_string(index) + " in the notification area");
    before = picture(icons[index]);
  }
  // Each poll reads the whole area again; `icons` keeps the last reading so the match can be
  // printed from it.
  bool ok = poll_until(timeout, [&] {
    icons = tray_icons(ctx);
    if (icons.size() <= index) return false;
    // --image compares the name ignoring case; with neither option the icon's existence is enough.
    if (!o.image.empty()) return iequals(icons[index].name, o.image);
    return !o.changed || picture(icons[index]) != before;
  });
  if (ok) {
    ctx.print(icon_json(index, icons[index]),
              "icon " + std::to_string(index) + " \"" + icons[index].t.tip + "\" " + icon_text(icons[index]));
    return;
  }
  std::string what = "icon " + std::to_string(index);
  // The message follows the option given: --image first, then --changed, else the icon never
  // appeared; all end with the timeout exit code.
  if (!o.image.empty()) throw Failure(what + " did not show " + o.image + " within " + seconds(timeout) + " s", kExitTimeout);
  if (o.changed) throw Failure(what + " kept its picture for " + seconds(timeout) + " s", kExitTimeout);
  throw Failure("no " + what + " in the notification area after " + seconds(timeout) + " s", kExitTimeout);
}

}  // namespace

void add_tray_verbs(CLI::App& app, Context& ctx) {
  CLI::App* tray = app.add_subcommand("tray", "List the icons of the notification area");
  // Zero or one subcommand, so a bare "desk tray" prints the list.
  tray->require_subcommand(0, 1);
  tray->footer(
      "Icons are listed in the order they were added; --icon N of the other tray verbs\n"
      "counts in this order from 0. An icon names the module and icon group it came from.");
  tray->callback([&ctx, tray] {
    // The callback also runs when click was given; it lists only for a bare tray.
    if (!tray->get_subcommands().empty()) return;
    auto icons = tray_icons(ctx);
    json j = json::array();
    // The column widths in this heading match the snprintf formats below.
    std::string text = icons.empty() ? "no icons" : "#  HWND        PID    UID   CALLBACK  RECT                 ICON  TIP\n";
    for (size_t n = 0; n < icons.size(); ++n) {
      const Icon& i = icons[n];
      j.push_back(icon_json(n, i));
      char line[256], rect[64];
      std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", i.t.left, i.t.top, i.t.right, i.t.bottom);
      std::snprintf(line, sizeof line, "%-2zu %-11s %-6u %-5u %-9s %-20s ", n, hex32(i.t.hwnd).c_str(), i.t.pid,
                    i.t.id, i.t.callback ? hex32(i.t.callback).c_str() : "-", rect);
      text += line + icon_text(i) + "  \"" + i.t.tip + "\"\n";
    }
    ctx.print(j, text);
  });

  struct ClickOpts {
    bool right = false, left = false, dbl = false;
    std::string icon = "0";
  };
  auto co = std::make_shared<ClickOpts>();
  CLI::App* click = tray->add_subcommand("click", "Click an icon: its window gets the shell's callback messages");
  click->add_flag("--left", co->left, "A left click (the default)");
  click->add_flag("--right", co->right, "A right click");
  click->add_flag("--double", co->dbl, "A left double click");
  click->add_option("--icon", co->icon, "Which icon, counted from 0 as desk tray lists them (default 0)")
      ->option_text("N");
  click->footer(
      "A click with the mouse at the icon's centre on the screen: the icon's window gets the\n"
      "callback message with wParam = the icon's id and lParam = each mouse message in turn\n"
      "(a first move there, then left WM_LBUTTONDOWN, WM_LBUTTONUP; right WM_RBUTTONDOWN,\n"
      "WM_RBUTTONUP; double WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP).");
  click->callback([&ctx, co] {
    // At most one of the flags; none means a left click, and since two are refused the order of
    // the choice below does not matter.
    if (int(co->left) + int(co->right) + int(co->dbl) > 1) throw Failure("give one of --left, --right, --double");
    uint32_t index = static_cast<uint32_t>(parse_number(co->icon, "icon number", 0, 0xFFFF));
    auto icons = tray_icons(ctx);
    if (index >= icons.size()) throw Failure("cannot click icon " + std::to_string(index) + ": no such icon (see desk tray)");
    const proto::TrayIcon& t = icons[index].t;
    // An empty or inverted rectangle, such as 0,0,0,0, has no centre to click.
    if (t.right <= t.left || t.bottom <= t.top)
      throw Failure("cannot click icon " + std::to_string(index) + ": it is not on the screen");
    std::string kind = co->right ? "right" : co->dbl ? "double" : "left";
    // The centre by integer halves: a rectangle 100,740,116,756 is clicked at 108,748.
    mouse_click(ctx, (t.left + t.right) / 2, (t.top + t.bottom) / 2, co->right, co->dbl);
    ctx.print(json{{"clicked", index}, {"click", kind}}, kind + " click on icon " + std::to_string(index));
  });

  CLI::App* shell = app.add_subcommand("shell", "The shell that keeps the notification area");
  // "shell" does nothing alone; exactly one subcommand is required.
  shell->require_subcommand(1, 1);
  CLI::App* restart = shell->add_subcommand(
      "restart", "Restart the shell: the area is emptied and \"TaskbarCreated\" goes to every top-level window");
  restart->callback([&ctx] {
    auto rep = ctx.call<proto::Req::shell_restart>({}, "cannot restart the shell");
    ctx.print(json{{"message", hex32(rep.message)}, {"windows", rep.windows}},
              "shell restarted; TaskbarCreated (" + hex32(rep.message) + ") posted to " +
                  std::to_string(rep.windows) + " windows");
  });

  // Local to this function; wait_for_icon reaches it only through its template parameter.
  struct WaitOpts {
    std::string icon, timeout, image;
    bool changed = false;
  };
  auto wo = std::make_shared<WaitOpts>();
  CLI::App* wait = ctx.group(app, "wait", "Wait for a condition, with a time bound");
  CLI::App* wt = wait->add_subcommand("tray", "Wait until the notification area has an icon (or icon N)");
  wt->add_option("--icon", wo->icon, "Wait for icon N, counted from 0")->option_text("N");
  wt->add_option("--image", wo->image, "...until the icon shows this picture, as desk tray names it (#135)")
      ->option_text("NAME");
  wt->add_flag("--changed", wo->changed, "...until the icon's picture is another than when the wait began");
  add_timeout_option(wt, wo->timeout);
  wt->callback([&ctx, wo] { wait_for_icon(ctx, *wo); });
}

}  // namespace desk
