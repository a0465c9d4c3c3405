// Running KrMnt in a test machine and looking at it through desk.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "machine.h"

namespace krmnt {

using json = nlohmann::json;

inline constexpr const char* kKrMnt = "C:\\Program Files\\KarstCam\\KrMnt.exe";
inline constexpr unsigned kCommandZoom = 32771;
inline constexpr unsigned kCommandExit = 32772;

// desk --json ARGS, parsed.
json desk_json(const desktest::Machine& m, std::vector<std::string> args);

// Starts KrMnt (its output into `stdout_file` when given), waits until it
// is idle and returns its process id.
unsigned start(const desktest::Machine& m, const std::string& stdout_file = "");
// The hidden main window (class #32770) of a process, "" when it has none.
std::string main_window(const desktest::Machine& m, unsigned pid);
// The notification area's icons.
json tray(const desktest::Machine& m);
// Whether the window is visible now.
bool visible(const desktest::Machine& m, const std::string& hwnd);
// Whether the process still runs.
bool running(const desktest::Machine& m, unsigned pid);
// Sends WM_COMMAND with `id` to the window and waits until the machine is idle.
void command(const desktest::Machine& m, const std::string& hwnd, unsigned id);
// Moves the manual clock and waits until every program is idle again.
void advance(const desktest::Machine& m, unsigned ms);
// Right click on the tray icon; then the menu's 100 ms pass. Returns the
// open menu's items.
json open_tray_menu(const desktest::Machine& m);
// True when `lines` holds `text`.
bool has_line(const std::vector<std::string>& lines, const std::string& text);

}  // namespace krmnt
