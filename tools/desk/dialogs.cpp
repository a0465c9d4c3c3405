// Menus, dialogs and their controls, message boxes and file dialogs:
// menu, menubar, controls, click, check, trackbar, settext, msgbox,
// filedialog, wait menu|msgbox. Each action is what a person's click or
// typing would cause; the verb returns once the machine is idle again.
#include <time.h>

#include <algorithm>
#include <cstring>

#include "context.h"

namespace desk {

namespace {

// Messages the popup menu window and the trackbar take from tools (the
// win32 layer answers the same numbers).
constexpr uint32_t kMnChoose = 0x01F0, kMnOpen = 0x01F1, kMnCancel = 0x01F2;
// Posted by the trackbar verb with the wanted position in lParam.
constexpr uint32_t kTrackbarDrag = 0x01F4;

constexpr uint32_t WM_SETTEXT = 0x000C, WM_COMMAND_ = 0x0111, WM_SYSCOMMAND = 0x0112;
constexpr uint32_t SC_KEYMENU = 0xF100;
constexpr uint32_t BM_GETCHECK = 0x00F0, BM_CLICK = 0x00F5;
constexpr uint32_t DM_GETDEFID = 0x0400, DC_HASDEFID = 0x534B;
constexpr uint32_t TBM_GETPOS = 0x0400, TBM_GETRANGEMIN = 0x0401, TBM_GETRANGEMAX = 0x0402;
constexpr uint32_t MF_GRAYED = 1, MF_DISABLED = 2, MF_CHECKED = 8, MF_POPUP = 0x10, MF_SEPARATOR = 0x800;
constexpr uint32_t WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u, WS_TABSTOP = 0x00010000u;
constexpr uint32_t kFileNameEdit = 0x0480;
constexpr uint32_t kErrInvalidWindowHandle = 1400;
// The bound for wait_idle: an action that leaves the machine busy for 30 s fails with
// kExitTimeout.
constexpr uint32_t kIdleTimeoutMs = 30000;
// How long a menu verb waits for a menu that is about to open, in seconds.
constexpr const char* kMenuWait = "2";

// A message box button: its name, as used by parse_button and button_name, and its command id.
struct Button {
  const char* name;
  uint32_t id;
};
constexpr Button kButtons[] = {{"OK", 1},     {"Cancel", 2}, {"Abort", 3},     {"Retry", 4},
                               {"Ignore", 5}, {"Yes", 6},    {"No", 7},        {"Close", 8},
                               {"Help", 9},   {"TryAgain", 10}, {"Continue", 11}};

// Looks up a button name, ignoring case; "Try Again" with a space is also taken as id 10. Any
// other text fails as a usage error that lists every name.
uint32_t parse_button(const std::string& s) {
  for (const auto& b : kButtons)
    if (iequals(s, b.name)) return b.id;
  if (iequals(s, "Try Again")) return 10;
  std::string names;
  for (const auto& b : kButtons) names += (names.empty() ? "" : ", ") + std::string(b.name);
  throw Failure("unknown button " + s + " (one of " + names + ")", kExitUsage);
}

// Names an id for output. An id outside the table prints as its decimal number, so 12 prints as
// "12".
std::string button_name(uint32_t id) {
  for (const auto& b : kButtons)
    if (b.id == id) return b.name;
  return std::to_string(id);
}

// Window handles parse as numbers from 1 up, so 0 is refused here.
uint32_t parse_window(std::string_view text) {
  return static_cast<uint32_t>(parse_number(text, "HWND", 1, 0xFFFFFFFFu));
}


// What a person reads: without the mnemonic marks and the accelerator text.
std::string plain(std::string_view s) {
  // Drops single '&' marks, turns "&&" into a literal '&', and stops at the first tab. For
  // example, "&Save\tCtrl+S" becomes "Save" and "R&&D" becomes "R&D".
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\t') break;
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// Texts are compared case-insensitively, so "save" matches an item "&Save\tCtrl+S".
bool text_matches(std::string_view have, std::string_view want) {
  return iequals(plain(have), plain(want)) || iequals(have, want);
}

// Waits up to kIdleTimeoutMs for the machine to go idle. A timeout fails with kExitTimeout, and
// any other non-zero status fails through ctx.fail.
void wait_idle(Context& ctx) {
  proto::wait_idle_rep rep;
  uint32_t st = ctx.try_call<proto::Req::wait_idle>({kIdleTimeoutMs}, rep);
  if (st == kErrTimeout) throw Failure("the machine did not become idle after the action", kExitTimeout);
  if (st) ctx.fail(st, "cannot wait for idleness", {});
}

// Posts a message without waiting for it to be handled; callers that need the effect follow it
// with wait_idle. An invalid handle is reported as "no such window".
void post(Context& ctx, uint32_t hwnd, uint32_t msg, uint32_t wp, uint32_t lp) {
  ctx.call<proto::Req::post_message>({hwnd, 0, msg, wp, lp}, "cannot post to " + hex32(hwnd),
                                     [](uint32_t st) -> std::string {
                                       return st == kErrInvalidWindowHandle ? "no such window" : "";
                                     });
}

// Sends a message and returns the window's answer as a signed value. data, when given, goes with
// the message, such as the NUL-terminated text for WM_SETTEXT.
int32_t send(Context& ctx, uint32_t hwnd, uint32_t msg, uint32_t wp = 0, uint32_t lp = 0,
             std::vector<uint8_t> data = {}) {
  proto::send_message_req q{hwnd, msg, wp, lp, std::move(data), 0};
  auto rep = ctx.call<proto::Req::send_message>(q, "cannot send to " + hex32(hwnd),
                                                [](uint32_t st) -> std::string {
                                                  return st == kErrInvalidWindowHandle ? "no such window" : "";
                                                });
  return static_cast<int32_t>(rep.result);
}

// Reads one window's record. It also serves as an existence check, failing with "no such window"
// on a bad handle.
proto::WindowInfo info_of(Context& ctx, uint32_t hwnd) {
  return readable(ctx, ctx.call<proto::Req::window_info>({hwnd}, "cannot read window " + hex32(hwnd),
                                                         [](uint32_t st) -> std::string {
                                                           return st == kErrInvalidWindowHandle ? "no such window"
                                                                                                : "";
                                                         }).info);
}

std::vector<proto::WindowInfo> children(Context& ctx, uint32_t parent) {
  // Checks the parent first, so a bad HWND fails with "no such window" rather than yielding an
  // empty list.
  info_of(ctx, parent);
  proto::enum_windows_req q;
  q.parent = parent;
  auto rep = ctx.call<proto::Req::enum_windows>(q, "cannot list the controls of " + hex32(parent));
  std::vector<proto::WindowInfo> out;
  // In Z order, which for a dialog's controls is their creation order.
  for (uint32_t h : rep.hwnds) {
    proto::window_info_rep r;
    // A control that disappears between listing and reading is skipped.
    if (ctx.try_call<proto::Req::window_info>({h}, r) == 0) out.push_back(readable(ctx, r.info));
  }
  return out;
}

// A control by its id (a number) or its text.
proto::WindowInfo control_of(Context& ctx, uint32_t dlg, const std::string& name) {
  // A name made of hex digits and x that starts with a decimal digit, such as "12" or "0x3F", is
  // tried first as an id. If no control has that id, or the name is not numeric, the first control
  // whose title matches the text is taken. So "OK" is matched only as text, and "1" falls back to
  // a control titled "1".
  auto list = children(ctx, dlg);
  bool numeric = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == 'x' || c == 'X';
  }) && std::isdigit(static_cast<unsigned char>(name[0]));
  if (numeric) {
    uint32_t id = static_cast<uint32_t>(parse_number(name, "control id", 0, 0xFFFFFFFFu));
    for (auto& c : list)
      if (c.id == id) return c;
  }
  for (auto& c : list)
    if (!c.title.empty() && text_matches(c.title, name)) return c;
  throw Failure("window " + hex32(dlg) + " has no control " + name);
}

bool is_class(const proto::WindowInfo& w, const char* cls) { return iequals(w.class_name, cls); }

// ---- menus ---------------------------------------------------------------------

std::vector<proto::MenuItem> open_menus(Context& ctx) {
  // Menu texts are converted from the machine's encoding before any matching or printing.
  auto items = ctx.call<proto::Req::menu_list>({}, "cannot list the menus").items;
  for (auto& m : items) m.text = ctx.from_machine(m.text);
  return items;
}

// A separator stands alone, and grayed is shown instead of disabled when both bits are set. The
// first word's leading space is cut, so checked plus grayed gives "checked grayed".
std::string flags_text(uint32_t f) {
  std::string s;
  if (f & MF_SEPARATOR) return "separator";
  if (f & MF_POPUP) s += " submenu";
  if (f & MF_CHECKED) s += " checked";
  if (f & MF_GRAYED) s += " grayed";
  else if (f & MF_DISABLED) s += " disabled";
  return s.empty() ? "" : s.substr(1);
}

// Submenus and separators have no command id, so theirs is null.
json item_json(const proto::MenuItem& m) {
  return json{{"hwnd", hex32(m.hwnd)},
              {"owner", hex32(m.owner)},
              {"pid", m.pid},
              {"level", m.level},
              {"position", m.position},
              {"id", (m.flags & (MF_POPUP | MF_SEPARATOR)) ? json(nullptr) : json(m.id)},
              {"text", m.text},
              {"checked", (m.flags & MF_CHECKED) != 0},
              {"grayed", (m.flags & MF_GRAYED) != 0},
              {"disabled", (m.flags & MF_DISABLED) != 0},
              {"separator", (m.flags & MF_SEPARATOR) != 0},
              {"submenu", (m.flags & MF_POPUP) != 0},
              {"rect", {m.left, m.top, m.right, m.bottom}}};
}

// The item a person means: the deepest open level first, as that is the
// menu in front.
const proto::MenuItem* find_item(const std::vector<proto::MenuItem>& items, const std::string* text,
                                 const uint32_t* id) {
  // Separators never match. By text, any other item can match; by id, only items without a submenu
  // can. Among hits, the highest level wins, and at equal levels the first one listed wins.
  const proto::MenuItem* best = nullptr;
  for (const auto& m : items) {
    if (m.flags & MF_SEPARATOR) continue;
    bool hit = text ? text_matches(m.text, *text) : (!(m.flags & MF_POPUP) && m.id == *id);
    if (hit && (!best || m.level > best->level)) best = &m;
  }
  return best;
}

// A popup menu's item is pointed at and clicked as a person does; the menu
// bar's loop, entered from the keyboard here, is told which item directly.
void choose(Context& ctx, const proto::MenuItem& m, bool open_only, bool pointer = true) {
  // Refuses grayed or disabled items, and, when only opening, items without a submenu, before any
  // input reaches the machine.
  std::string name = "\"" + plain(m.text) + "\"";
  if (m.flags & (MF_GRAYED | MF_DISABLED))
    throw Failure("menu item " + name + " is " + ((m.flags & MF_GRAYED) ? "grayed" : "disabled") +
                  " and cannot be chosen");
  if (open_only && !(m.flags & MF_POPUP)) throw Failure("menu item " + name + " has no submenu");
  // An item with an empty or inverted rectangle cannot be clicked, so the item is posted to
  // instead. The same happens for every item when pointer is false.
  if (pointer && m.right > m.left && m.bottom > m.top) {
    // A click chooses an item, or opens its submenu at once (pointing alone
    // opens it only after the menu show delay).
    mouse_click(ctx, (m.left + m.right) / 2, (m.top + m.bottom) / 2, false, false);
    // Returns right after the click, without a wait_idle of its own.
    return;
  }
  // The menu window is given the item's level and position: kMnOpen opens its submenu, and
  // kMnChoose chooses the item.
  post(ctx, m.hwnd, open_only ? kMnOpen : kMnChoose, m.level, m.position);
  wait_idle(ctx);
}

std::string menu_text(const std::vector<proto::MenuItem>& items) {
  std::string out;
  // A header is printed whenever the window or level changes, so each menu gets one header only if
  // its items come grouped together.
  uint32_t last = 0, last_level = 0;
  for (const auto& m : items) {
    if (m.hwnd != last || m.level != last_level) {  // the shell's menus share one handle
      out += "menu " + hex32(m.hwnd) + " level " + std::to_string(m.level) + " (owner " + hex32(m.owner) +
             ", pid " + std::to_string(m.pid) + ")\n";
      last = m.hwnd;
      last_level = m.level;
    }
    std::string line = "  " + std::to_string(m.position) + "  ";
    if (m.flags & MF_SEPARATOR) {
      line += "-----";
    } else {
      std::string id = (m.flags & MF_POPUP) ? ">" : std::to_string(m.id);
      // The id, or ">" for a submenu, is padded to six columns with at least one space. For
      // example, id 12 is followed by four spaces and id 1234567 by one.
      line += id + std::string(id.size() < 6 ? 6 - id.size() : 1, ' ') + "\"" + m.text + "\"";
      if (std::string f = flags_text(m.flags); !f.empty()) line += "  [" + f + "]";
    }
    out += line + "\n";
  }
  return out;
}

// ---- message boxes and file dialogs ---------------------------------------------------

std::vector<proto::MsgBox> boxes(Context& ctx, bool log) {
  // log false is used for the boxes open now, and log true for the history that the log verb
  // prints. Caption and text are converted from the machine's encoding.
  auto list = ctx.call<proto::Req::msgbox_list>({log ? 1u : 0u}, "cannot list the message boxes").boxes;
  for (auto& b : list) {
    b.caption = ctx.from_machine(b.caption);
    b.text = ctx.from_machine(b.text);
  }
  return list;
}

json box_json(const proto::MsgBox& b) {
  // result is null while the box is open and a button name once it has been answered.
  return json{{"seq", b.seq},       {"time_ms", b.time_ms},     {"hwnd", hex32(b.hwnd)},
              {"pid", b.pid},       {"owner", hex32(b.owner)}, {"type", hex32(b.type)},
              {"open", b.open != 0}, {"result", b.open ? json(nullptr) : json(button_name(b.result))},
              {"caption", b.caption}, {"text", b.text}};
}

std::string one_line(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// File dialogs are windows of class "#32770" that have an Edit child with id kFileNameEdit.
// Windows that vanish during the scan are skipped, and each window's check stops at its first
// matching child.
std::vector<proto::WindowInfo> file_dialogs(Context& ctx) {
  proto::enum_windows_req q;
  q.flags = 1;
  q.class_name = "#32770";
  auto rep = ctx.call<proto::Req::enum_windows>(q, "cannot list the windows");
  std::vector<proto::WindowInfo> out;
  for (uint32_t h : rep.hwnds) {
    proto::window_info_rep r;
    if (ctx.try_call<proto::Req::window_info>({h}, r)) continue;
    for (auto& c : children(ctx, h))
      if (c.id == kFileNameEdit && is_class(c, "Edit")) {
        out.push_back(readable(ctx, r.info));
        break;
      }
  }
  return out;
}

// Throws when no child has the id, so a dialog lacking the button fails with a message naming the
// id.
proto::WindowInfo child_with_id(Context& ctx, uint32_t dlg, uint32_t id) {
  for (auto& c : children(ctx, dlg))
    if (c.id == id) return c;
  throw Failure("window " + hex32(dlg) + " has no control " + std::to_string(id));
}

// ---- the menu verbs ---------------------------------------------------------------

// The open menus; when there is none, first waits up to `timeout_ms` for one
// that is about to open. On the manual clock nothing opens by itself once
// the machine is idle, so the wait ends there.
std::vector<proto::MenuItem> menus_soon(Context& ctx, uint32_t timeout_ms) {
  std::vector<proto::MenuItem> items = open_menus(ctx);
  if (!items.empty()) return items;
  auto m = ctx.call<proto::Req::machine_info>({}, "cannot read the clock");
  if (m.clock_manual) {
    wait_idle(ctx);
    return open_menus(ctx);
  }
  // poll_until retries the listing until it is non-empty or timeout_ms passes. items holds the
  // last listing read, which may be empty.
  poll_until(timeout_ms, [&] { return !(items = open_menus(ctx)).empty(); });
  return items;
}

std::vector<proto::MenuItem> menus_or_fail(Context& ctx, uint32_t timeout_ms) {
  auto items = menus_soon(ctx, timeout_ms);
  // Every menu verb other than the listing fails here when no menu opened in time.
  if (items.empty()) throw Failure("no menu is open");
  return items;
}

std::vector<proto::MenuItem> at_level(const std::vector<proto::MenuItem>& items, uint32_t level) {
  std::vector<proto::MenuItem> out;
  for (const auto& m : items)
    if (m.level == level) out.push_back(m);
  return out;
}

// The level of the menu in front: the deepest submenu open.
uint32_t front_level(const std::vector<proto::MenuItem>& items) {
  // The deepest open level, or 0 when the list is empty.
  uint32_t level = 0;
  for (const auto& m : items) level = std::max(level, m.level);
  return level;
}

// "no item "60Hz" in the menu; it has "Camera Frequency" (submenu), "Exit"".
[[noreturn]] void no_such_item(const std::string& text, const std::string& where,
                               const std::vector<proto::MenuItem>& items) {
  // have lists every non-separator item, with submenus marked. The hint names the first submenu so
  // the message shows how to reach an item inside it.
  std::string have, submenu;
  for (const auto& m : items) {
    if (m.flags & MF_SEPARATOR) continue;
    have += (have.empty() ? "" : ", ") + ("\"" + plain(m.text) + "\"") + ((m.flags & MF_POPUP) ? " (submenu)" : "");
    if ((m.flags & MF_POPUP) && submenu.empty()) submenu = plain(m.text);
  }
  std::string hint = submenu.empty() ? "" : " (an item of a submenu is chosen by its path: desk menu choose \"" +
                                                submenu + "\" ITEM)";
  throw Failure("no item \"" + text + "\" in " + where + (have.empty() ? "" : "; it has " + have) + hint);
}

// Follows `path` from the menu at `level`: opens every submenu named but the
// last and returns the last item, at whatever level it is then shown.
proto::MenuItem follow_path(Context& ctx, std::vector<proto::MenuItem> items, uint32_t level,
                            const std::vector<std::string>& path) {
  std::string where = "the open menu";
  // path must hold at least one text, and each step searches only the current level. For "File"
  // "Save", "File" is found at level 0 and its submenu opened; the menus are then read again and
  // "Save" is looked for at level 1.
  for (size_t i = 0;; ++i) {
    auto here = at_level(items, level);
    const proto::MenuItem* m = find_item(here, &path[i], nullptr);
    if (!m) no_such_item(path[i], where, here);
    if (i + 1 == path.size()) return *m;
    if (!(m->flags & MF_POPUP)) throw Failure("menu item \"" + plain(m->text) + "\" has no submenu");
    choose(ctx, *m, true);
    where = "the submenu \"" + plain(m->text) + "\"";
    // Opening a submenu changes the set of open menus, so they are read again before the next
    // step.
    items = open_menus(ctx);
    ++level;
  }
}

void list_menus(Context& ctx, uint32_t timeout_ms) {
  auto items = menus_soon(ctx, timeout_ms);
  json j = json::array();
  for (auto& m : items) j.push_back(item_json(m));
  ctx.print(j, items.empty() ? "no menu is open" : menu_text(items));
}

void open_submenu(Context& ctx, const std::vector<std::string>& path, uint32_t timeout_ms) {
  auto items = menus_or_fail(ctx, timeout_ms);
  proto::MenuItem m;
  // A single text may name an item at any open level, the deepest first. A longer path always
  // starts at the top level, 0.
  if (path.size() == 1) {
    const proto::MenuItem* found = find_item(items, &path[0], nullptr);
    if (!found) no_such_item(path[0], "the open menu", at_level(items, front_level(items)));
    m = *found;
  } else {
    m = follow_path(ctx, items, 0, path);
  }
  choose(ctx, m, true);
  // Only the items of the newly opened submenu, one level below the item, are printed.
  auto sub = at_level(open_menus(ctx), m.level + 1);
  json j = json::array();
  for (auto& e : sub) j.push_back(item_json(e));
  ctx.print(j, menu_text(sub));
}

void choose_item(Context& ctx, const std::vector<std::string>& path, const uint32_t* id, uint32_t timeout_ms) {
  auto items = menus_or_fail(ctx, timeout_ms);
  proto::MenuItem item;
  if (id) {
    // By id, the deepest matching item is taken; an unknown id fails without listing the items.
    const proto::MenuItem* m = find_item(items, nullptr, id);
    if (!m) throw Failure("the open menu has no item with id " + std::to_string(*id));
    item = *m;
  } else if (path.size() == 1) {
    // The menu in front first, then the ones behind it.
    const proto::MenuItem* m = find_item(items, &path[0], nullptr);
    if (!m) no_such_item(path[0], "the open menu", at_level(items, front_level(items)));
    item = *m;
  } else {
    item = follow_path(ctx, items, 0, path);
  }
  choose(ctx, item, false);
  // An item with a submenu is reported as opened, and any other item as chosen with its id.
  ctx.print(json{{"chosen", item_json(item)}},
            (item.flags & MF_POPUP) ? "opened \"" + plain(item.text) + "\""
                                    : "chose \"" + plain(item.text) + "\" (" + std::to_string(item.id) + ")");
}

void cancel_menu(Context& ctx, uint32_t timeout_ms) {
  auto items = menus_or_fail(ctx, timeout_ms);
  // A pid of 0 on the first item marks the shell's own menu, which is closed by key presses rather
  // than by a message.
  if (items.front().pid == 0) {
    // The shell's own menu (Start) closes a level at each Escape, as a person closes it.
    constexpr uint32_t kEscape = 0x1B, kEscapeScan = 0x01;
    // One Escape per open level, each pressed and released: with levels 0 to 2 open, that is three
    // Escapes.
    for (uint32_t level = front_level(items) + 1; level > 0; --level)
      for (uint32_t up : {0u, 1u}) ctx.call<proto::Req::key_input>({0, kEscape, kEscapeScan, up, 0}, "cannot press Escape");
    wait_idle(ctx);
    ctx.print(json{{"cancelled", true}}, "menu closed");
    return;
  }
  // The cancel message goes to the window of the last top-level item, or to the first item's
  // window when no item is at level 0.
  uint32_t top = 0;
  for (auto& m : items)
    if (m.level == 0) top = m.hwnd;
  post(ctx, top ? top : items.front().hwnd, kMnCancel, 0, 0);
  wait_idle(ctx);
  ctx.print(json{{"cancelled", true}}, "menu closed");
}

}  // namespace

void add_dialog_verbs(CLI::App& app, Context& ctx) {
  // ---- menu ----
  struct MenuOpts {
    std::vector<std::string> path;
    uint32_t id = 0;
    std::string timeout = kMenuWait;
  };
  // One options struct is shared by menu and its subcommands open, choose and cancel. menu_timeout
  // adds --timeout to each of them, all writing the same field.
  auto mopt = std::make_shared<MenuOpts>();
  auto menu_timeout = [mopt](CLI::App* verb) {
    verb->add_option("--timeout", mopt->timeout,
                     "When no menu is open, wait up to S seconds for one (default " + std::string(kMenuWait) + ")")
        ->option_text("S");
  };
  CLI::App* menu = app.add_subcommand("menu", "List the open popup menus and their items");
  menu_timeout(menu);
  menu->footer(
      "Every menu verb first waits, briefly, for a menu that is about to open (a tray icon\n"
      "opens its menu a moment after the click); on the manual clock it waits until the\n"
      "machine is idle.");
  menu->callback([&ctx, menu, mopt] {
    // The parent verb lists menus only when it is run without a subcommand.
    if (menu->get_subcommands().empty()) list_menus(ctx, parse_timeout(mopt->timeout));
  });
  CLI::App* mo = menu->add_subcommand("open", "Open a submenu of the open menu, by its path");
  mo->add_option("TEXT", mopt->path, "The item's text (& marks optional), or the texts leading to it")->required();
  menu_timeout(mo);
  mo->callback([&ctx, mopt] { open_submenu(ctx, mopt->path, parse_timeout(mopt->timeout)); });
  CLI::App* mc = menu->add_subcommand("choose", "Choose an item of the open menu, by its path");
  mc->add_option("TEXT", mopt->path, "The item's text (& marks optional), or the submenus' texts and then its own");
  mc->add_option("--id", mopt->id, "The item's command id instead of its text")->option_text("ID");
  menu_timeout(mc);
  mc->footer(
      "desk menu choose \"Camera Frequency\" 60Hz opens the submenu and chooses the item in it;\n"
      "a single TEXT is looked for in the menu in front first. An item that is not there is\n"
      "named with the items there are.");
  mc->callback([&ctx, mopt, mc] {
    bool by_id = mc->count("--id") > 0;
    // Exactly one of TEXT and --id is required; giving both or neither fails as a usage error.
    if (by_id == !mopt->path.empty()) throw Failure("give the item's TEXT or --id ID", kExitUsage);
    choose_item(ctx, mopt->path, by_id ? &mopt->id : nullptr, parse_timeout(mopt->timeout));
  });
  CLI::App* mx = menu->add_subcommand("cancel", "Close the open menu without choosing");
  menu_timeout(mx);
  mx->callback([&ctx, mopt] { cancel_menu(ctx, parse_timeout(mopt->timeout)); });

  // ---- menubar ----
  auto bar_hwnd = std::make_shared<std::string>();
  auto bar_path = std::make_shared<std::vector<std::string>>();
  CLI::App* bar = app.add_subcommand("menubar", "Use the menu bar of a window");
  bar->require_subcommand(1);
  CLI::App* bc = bar->add_subcommand("choose", "Choose an item by its path: desk menubar choose HWND File Save...");
  bc->add_option("HWND", *bar_hwnd, "The window")->required();
  bc->add_option("TEXT", *bar_path, "The texts from the bar down to the item")->required();
  bc->callback([&ctx, bar_hwnd, bar_path] {
    // The window must exist and no menu may be open, so the menus found afterwards can be told
    // apart by their owner.
    uint32_t hwnd = parse_window(*bar_hwnd);
    info_of(ctx, hwnd);
    if (!open_menus(ctx).empty()) throw Failure("a menu is already open");
    // SC_KEYMENU with lParam 0 enters the menu bar loop the way the keyboard does. Up to 5 s is
    // allowed for a menu owned by the window to appear.
    post(ctx, hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    std::vector<proto::MenuItem> items;
    bool ok = poll_until(5000, [&] {
      items = open_menus(ctx);
      return std::any_of(items.begin(), items.end(), [&](auto& m) { return m.owner == hwnd; });
    });
    if (!ok) throw Failure("window " + hex32(hwnd) + " has no menu bar");
    proto::MenuItem last{};
    for (size_t level = 0; level < bar_path->size(); ++level) {
      // Each level is read afresh, since choosing the previous item opened a new menu.
      items = open_menus(ctx);
      const proto::MenuItem* m = nullptr;
      for (auto& e : items)
        if (e.owner == hwnd && e.level == level && !(e.flags & MF_SEPARATOR) && text_matches(e.text, (*bar_path)[level]))
          m = &e;
      if (!m) {
        // On a miss, the open level-0 menus are cancelled and the machine is let go idle, so the
        // window is not left in its menu loop.
        for (auto& e : items)
          if (e.level == 0) post(ctx, e.hwnd, kMnCancel, 0, 0);
        wait_idle(ctx);
        throw Failure("the menu has no item \"" + (*bar_path)[level] + "\"");
      }
      // m points into items, which is refilled at the next level, so the item is copied out first.
      last = *m;
      bool is_last = level + 1 == bar_path->size();
      // The last text must name an item without a submenu, and every earlier text must name one
      // with a submenu. A mismatch either way cancels the menus and fails.
      if (is_last == ((m->flags & MF_POPUP) != 0)) {
        for (auto& e : items)
          if (e.level == 0) post(ctx, e.hwnd, kMnCancel, 0, 0);
        wait_idle(ctx);
        throw Failure(is_last ? "\"" + plain(m->text) + "\" opens a submenu: name an item in it"
                              : "\"" + plain(m->text) + "\" has no submenu");
      }
      // pointer is false, so items are posted to, since the bar's loop was entered from the
      // keyboard.
      choose(ctx, last, false, false);
    }
    ctx.print(json{{"chosen", item_json(last)}},
              "chose \"" + plain(last.text) + "\" (" + std::to_string(last.id) + ")");
  });

  // ---- controls ----
  auto dlg = std::make_shared<std::string>();
  // dlg, ctl and arg are the option storage shared by the controls, click, check, trackbar and
  // settext verbs.
  auto ctl = std::make_shared<std::string>();
  auto arg = std::make_shared<std::string>();
  CLI::App* cl = app.add_subcommand("controls", "List the controls of a dialog or window");
  cl->add_option("HWND", *dlg, "The dialog")->required();
  cl->callback([&ctx, dlg] {
    uint32_t hwnd = parse_window(*dlg);
    json j = json::array();
    std::string text;
    for (auto& c : children(ctx, hwnd)) {
      json e{{"hwnd", hex32(c.hwnd)},
             {"id", c.id},
             {"class", c.class_name},
             {"text", c.title},
             {"style", hex32(c.style)},
             {"visible", (c.style & WS_VISIBLE) != 0},
             {"enabled", (c.style & WS_DISABLED) == 0},
             {"tabstop", (c.style & WS_TABSTOP) != 0}};
      std::string extra;
      // Button controls whose style's low four bits are 2 to 6 or 9 are asked for their check
      // state: 1 is checked, 2 is indeterminate, and anything else is unchecked.
      uint32_t type = c.style & 0xF;
      if (is_class(c, "Button") && ((type >= 2 && type <= 6) || type == 9)) {
        int32_t chk = send(ctx, c.hwnd, BM_GETCHECK);
        e["checked"] = chk == 1;
        extra += chk == 1 ? " checked" : chk == 2 ? " indeterminate" : " unchecked";
      }
      if (is_class(c, "msctls_trackbar32")) {
        // Trackbars report their range and thumb position, each through a separate send.
        int32_t lo = send(ctx, c.hwnd, TBM_GETRANGEMIN), hi = send(ctx, c.hwnd, TBM_GETRANGEMAX);
        int32_t pos = send(ctx, c.hwnd, TBM_GETPOS);
        e["range"] = {lo, hi};
        e["position"] = pos;
        extra += " range " + std::to_string(lo) + ".." + std::to_string(hi) + " pos " + std::to_string(pos);
      }
      if (!(c.style & WS_VISIBLE)) extra += " hidden";
      if (c.style & WS_DISABLED) extra += " disabled";
      j.push_back(e);
      text += std::to_string(c.id) + "\t" + c.class_name + "\t\"" + c.title + "\"\t" + hex32(c.style) + extra + "\n";
    }
    // The header line is added only when there is at least one control.
    ctx.print(j, text.empty() ? "no controls" : "ID\tCLASS\tTEXT\tSTYLE AND STATE\n" + text);
  });

  CLI::App* click = app.add_subcommand("click", "Click a window or a control of it, as with the mouse");
  click->add_option("HWND", *dlg, "The window")->required();
  click->add_option("--control", *ctl, "The control: its id or text")->option_text("ID");
  click->callback([&ctx, dlg, ctl] {
    uint32_t hwnd = parse_window(*dlg);
    // Without --control the window itself is clicked; with it, the control found by id or text.
    proto::WindowInfo w = ctl->empty() ? info_of(ctx, hwnd) : control_of(ctx, hwnd, *ctl);
    // The mouse, at the middle of the window: what is on top there takes it.
    int32_t x = (w.left + w.right) / 2, y = (w.top + w.bottom) / 2;
    // A disabled window is clicked without the visibility check, and the output says the click has
    // no effect.
    bool disabled = (w.style & WS_DISABLED) != 0;
    if (!disabled) {
      // A person can click only what the screen shows there.
      auto at = ctx.call<proto::Req::windows_at>({x, y}, "cannot click " + hex32(w.hwnd));
      // This window must be among the hits at the point. Otherwise the first hit is named as what
      // covers it, and an empty hit list reads as hidden.
      bool shown = std::any_of(at.hits.begin(), at.hits.end(), [&](const proto::MouseHit& h) { return h.hwnd == w.hwnd; });
      if (!shown)
        throw Failure("cannot click " + hex32(w.hwnd) + ": it is not on the screen at " + std::to_string(x) + " " +
                      std::to_string(y) + (at.hits.empty() ? " (hidden)" : " (covered by " + hex32(at.hits.front().hwnd) + ")"));
    }
    mouse_click(ctx, x, y, false, false);
    ctx.print(json{{"clicked", hex32(w.hwnd)}, {"enabled", !disabled}},
              std::string("clicked ") + hex32(w.hwnd) + (disabled ? " (disabled: no effect)" : ""));
  });

  CLI::App* check = app.add_subcommand("check", "Tick or clear a check box, as with the mouse");
  check->add_option("HWND", *dlg, "The dialog")->required();
  check->add_option("--control", *ctl, "The check box: its id or text")->option_text("ID")->required();
  check->add_option("STATE", *arg, "on (default) or off; also 1 or 0")->check(CLI::IsMember({"on", "off", "1", "0"}));
  check->callback([&ctx, dlg, ctl, arg] {
    uint32_t hwnd = parse_window(*dlg);
    proto::WindowInfo w = control_of(ctx, hwnd, *ctl);
    // Any control of class Button is accepted here; its state is read with BM_GETCHECK.
    if (!is_class(w, "Button")) throw Failure("control " + *ctl + " is not a check box");
    // Any STATE other than off or 0 means on, and so does giving no STATE.
    bool want = *arg != "off" && *arg != "0";
    // Clicks only when the state differs from the one wanted, so asking for the current state
    // changes nothing. The state is read again afterwards, and a box that did not change fails,
    // noting when it is disabled.
    if ((send(ctx, w.hwnd, BM_GETCHECK) == 1) != want) {
      post(ctx, w.hwnd, BM_CLICK, 0, 0);
      wait_idle(ctx);
    }
    bool now = send(ctx, w.hwnd, BM_GETCHECK) == 1;
    if (now != want)
      throw Failure("check box " + *ctl + " stays " + (now ? "on" : "off") +
                    ((w.style & WS_DISABLED) ? " (it is disabled)" : ""));
    ctx.print(json{{"checked", now}}, now ? "on" : "off");
  });

  auto pos = std::make_shared<int32_t>(0);
  CLI::App* tb = app.add_subcommand("trackbar", "Drag a trackbar's thumb to a position");
  tb->add_option("HWND", *dlg, "The dialog")->required();
  tb->add_option("--control", *ctl, "The trackbar: its id or text")->option_text("ID")->required();
  tb->add_option("POS", *pos, "The position")->required();
  tb->callback([&ctx, dlg, ctl, pos] {
    uint32_t hwnd = parse_window(*dlg);
    proto::WindowInfo w = control_of(ctx, hwnd, *ctl);
    if (!is_class(w, "msctls_trackbar32")) throw Failure("control " + *ctl + " is not a trackbar");
    if (w.style & WS_DISABLED) throw Failure("trackbar " + *ctl + " is disabled");
    // POS goes in lParam as its 32-bit pattern, so a negative position keeps its bits. The printed
    // position is the one read back afterwards, not the one asked for.
    post(ctx, w.hwnd, kTrackbarDrag, 0, static_cast<uint32_t>(*pos));
    wait_idle(ctx);
    int32_t now = send(ctx, w.hwnd, TBM_GETPOS);
    ctx.print(json{{"position", now}}, std::to_string(now));
  });

  CLI::App* st = app.add_subcommand("settext", "Type a text into a control, replacing what it has");
  st->add_option("HWND", *dlg, "The dialog")->required();
  st->add_option("--control", *ctl, "The control: its id or text")->option_text("ID")->required();
  st->add_option("TEXT", *arg, "The text")->required();
  st->callback([&ctx, dlg, ctl, arg] {
    uint32_t hwnd = parse_window(*dlg);
    proto::WindowInfo w = control_of(ctx, hwnd, *ctl);
    if (w.style & WS_DISABLED) throw Failure("control " + *ctl + " is disabled");
    // The text is converted to the machine's encoding and NUL-terminated before WM_SETTEXT carries
    // it. The output echoes the text as given.
    std::string text = ctx.to_machine(*arg);
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    send(ctx, w.hwnd, WM_SETTEXT, 0, 0, std::move(data));
    wait_idle(ctx);
    ctx.print(json{{"text", *arg}}, "\"" + *arg + "\"");
  });

  // ---- message boxes ----
  auto button = std::make_shared<std::string>();
  auto box_hwnd = std::make_shared<std::string>();
  CLI::App* mb = app.add_subcommand("msgbox", "List the open message boxes; answer them");
  mb->callback([&ctx, mb] {
    if (!mb->get_subcommands().empty()) return;
    auto list = boxes(ctx, false);
    json j = json::array();
    std::string text;
    for (auto& b : list) {
      j.push_back(box_json(b));
      text += hex32(b.hwnd) + "  \"" + b.caption + "\": \"" + one_line(b.text) + "\" (pid " + std::to_string(b.pid) +
              ", type " + hex32(b.type) + ")\n";
    }
    ctx.print(j, list.empty() ? "no message box is open" : text);
  });
  CLI::App* ma = mb->add_subcommand("answer", "Press a button of an open message box (the newest by default)");
  ma->add_option("--button", *button, "OK, Cancel, Yes, No, Abort, Retry, Ignore, TryAgain, Continue; "
                                       "default: the box's default button")->option_text("B");
  ma->add_option("--hwnd", *box_hwnd, "The box, when several are open")->option_text("HWND");
  ma->callback([&ctx, button, box_hwnd] {
    auto list = boxes(ctx, false);
    if (list.empty()) throw Failure("no message box is open");
    // Without --hwnd, the last box listed is answered; --hwnd must name a box in that same list.
    proto::MsgBox b = list.back();
    if (!box_hwnd->empty()) {
      uint32_t h = parse_window(*box_hwnd);
      auto it = std::find_if(list.begin(), list.end(), [&](auto& x) { return x.hwnd == h; });
      if (it == list.end()) throw Failure("window " + hex32(h) + " is not an open message box");
      b = *it;
    }
    uint32_t id = 0;
    if (button->empty()) {
      // Without --button, the box's default button is used. When DM_GETDEFID's high 16 bits equal
      // DC_HASDEFID, the low 16 bits are its id, so 0x534B0006 gives 6 (Yes); otherwise id 1 (OK)
      // is used.
      int32_t def = send(ctx, b.hwnd, DM_GETDEFID);
      id = (static_cast<uint32_t>(def) >> 16) == DC_HASDEFID ? (def & 0xFFFF) : 1;
    } else {
      id = parse_button(*button);
    }
    std::string have;
    proto::WindowInfo target{};
    // Every Button child is named for the error message, and the one with the wanted id becomes
    // the target.
    for (auto& c : children(ctx, b.hwnd)) {
      if (!is_class(c, "Button")) continue;
      have += (have.empty() ? "" : ", ") + button_name(c.id);
      if (c.id == id) target = c;
    }
    // target.hwnd stays 0 when no button has the id.
    if (!target.hwnd) throw Failure("the box has no " + button_name(id) + " button (it has " + have + ")");
    post(ctx, target.hwnd, BM_CLICK, 0, 0);
    wait_idle(ctx);
    ctx.print(json{{"answered", hex32(b.hwnd)}, {"button", button_name(id)}},
              "answered \"" + b.caption + "\" with " + button_name(id));
  });
  auto off = std::make_shared<std::string>();
  CLI::App* mauto = mb->add_subcommand("auto", "Answer every message box at once with a button, or stop (off)");
  mauto->add_option("--button", *button, "The button")->option_text("B");
  mauto->add_option("STATE", *off, "off")->check(CLI::IsMember({"off"}));
  mauto->callback([&ctx, button, off] {
    // Exactly one of --button B and off is required. off sends id 0, which the output reports as
    // boxes waiting for an answer.
    if (off->empty() == button->empty()) throw Failure("give --button B or off", kExitUsage);
    uint32_t id = off->empty() ? parse_button(*button) : 0;
    ctx.call<proto::Req::msgbox_auto>({id}, "cannot set automatic answers");
    ctx.print(json{{"auto", id ? json(button_name(id)) : json(nullptr)}},
              id ? "every message box is answered with " + button_name(id) : "message boxes wait for an answer");
  });
  CLI::App* mlog = mb->add_subcommand("log", "List every message box shown, with its answer");
  mlog->callback([&ctx] {
    auto list = boxes(ctx, true);
    json j = json::array();
    std::string text;
    for (auto& b : list) {
      j.push_back(box_json(b));
      text += std::to_string(b.seq) + "  " + std::to_string(b.time_ms) + " ms  pid " + std::to_string(b.pid) +
              "  owner " + hex32(b.owner) + "  type " + hex32(b.type) + "  \"" + b.caption + "\": \"" +
              one_line(b.text) + "\"  -> " + (b.open ? "open" : button_name(b.result)) + "\n";
    }
    ctx.print(j, list.empty() ? "no message box was shown" : text);
  });

  // ---- file dialogs ----
  auto path = std::make_shared<std::string>();
  CLI::App* fd = app.add_subcommand("filedialog", "List the open file dialogs; answer them");
  fd->callback([&ctx, fd] {
    if (!fd->get_subcommands().empty()) return;
    auto list = file_dialogs(ctx);
    json j = json::array();
    std::string text;
    for (auto& w : list) {
      j.push_back(json{{"hwnd", hex32(w.hwnd)}, {"pid", w.pid}, {"title", w.title}});
      text += hex32(w.hwnd) + "  \"" + w.title + "\" (pid " + std::to_string(w.pid) + ")\n";
    }
    ctx.print(j, list.empty() ? "no file dialog is open" : text);
  });
  CLI::App* fa = fd->add_subcommand("answer", "Type a file name into the open file dialog and press its OK button");
  fa->add_option("WINPATH", *path, "The file's Windows path (or a name)")->required();
  fa->callback([&ctx, path] {
    auto list = file_dialogs(ctx);
    if (list.empty()) throw Failure("no file dialog is open");
    // The first dialog found is answered. Its name edit and its OK button (id 1) are each looked
    // up through child_with_id.
    uint32_t h = list.front().hwnd;
    std::string name = ctx.to_machine(*path, "the file name");
    std::vector<uint8_t> data(name.begin(), name.end());
    data.push_back(0);
    send(ctx, child_with_id(ctx, h, kFileNameEdit).hwnd, WM_SETTEXT, 0, 0, std::move(data));
    post(ctx, child_with_id(ctx, h, 1).hwnd, BM_CLICK, 0, 0);
    wait_idle(ctx);
    proto::window_info_rep r;
    // The dialog counts as closed only when its handle is invalid once the machine is idle;
    // otherwise it is reported as still open.
    bool gone = ctx.try_call<proto::Req::window_info>({h}, r) == kErrInvalidWindowHandle;
    ctx.print(json{{"answered", hex32(h)}, {"closed", gone}},
              gone ? "answered with " + *path : "typed " + *path + "; the dialog is still open");
  });
  CLI::App* fc = fd->add_subcommand("cancel", "Press Cancel in the open file dialog");
  fc->callback([&ctx] {
    auto list = file_dialogs(ctx);
    if (list.empty()) throw Failure("no file dialog is open");
    // Presses the control with id 2 (Cancel) in the first open file dialog.
    post(ctx, child_with_id(ctx, list.front().hwnd, 2).hwnd, BM_CLICK, 0, 0);
    wait_idle(ctx);
    ctx.print(json{{"cancelled", hex32(list.front().hwnd)}}, "cancelled");
  });

  // ---- waits ----
  auto timeout = std::make_shared<std::string>();
  auto wtext = std::make_shared<std::string>();
  CLI::App* wait = ctx.group(app, "wait", "Wait for a condition, with a time bound");
  CLI::App* wm = wait->add_subcommand("menu", "Wait until a popup menu is open");
  add_timeout_option(wm, *timeout);
  wm->callback([&ctx, timeout] {
    uint32_t t = parse_timeout(*timeout);
    std::vector<proto::MenuItem> items;
    // Polls until some menu is open, then prints the first item's window.
    if (!poll_until(t, [&] { return !(items = open_menus(ctx)).empty(); }))
      throw Failure("no menu opened within " + seconds(t) + " s", kExitTimeout);
    ctx.print(json{{"hwnd", hex32(items.front().hwnd)}}, hex32(items.front().hwnd));
  });
  CLI::App* wb = wait->add_subcommand("msgbox", "Wait until a message box is open");
  wb->add_option("--text", *wtext, "Only a box whose text contains T")->option_text("T");
  add_timeout_option(wb, *timeout);
  wb->callback([&ctx, timeout, wtext] {
    uint32_t t = parse_timeout(*timeout);
    proto::MsgBox found{};
    bool ok = poll_until(t, [&] {
      // --text matches a case-sensitive substring of the converted box text, and the first
      // matching box ends the wait.
      for (auto& b : boxes(ctx, false))
        if (wtext->empty() || b.text.find(*wtext) != std::string::npos) {
          found = b;
          return true;
        }
      return false;
    });
    if (!ok) throw Failure("no message box opened within " + seconds(t) + " s", kExitTimeout);
    ctx.print(box_json(found), hex32(found.hwnd));
  });
}

}  // namespace desk
