// What every verb of the desk tool shares: the global options, the lazy
// connection to the machine's session server, calls that turn a failure into
// one clear message, text-or-JSON output and argument parsing helpers.
//
// A verb group is one .cpp file with a registration function (declared at the
// end of this header) that adds its subcommands to the CLI11 app; main.cpp
// calls each of them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "ascii.h"
#include "client.h"
#include "paths.h"
#include "protocol.h"

namespace desk {

using json = nlohmann::json;

// Exit codes: a program's own code is passed through by `run --wait`.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitTimeout = 124;  // a wait that ran out, as timeout(1) does

// Thrown by verbs; main prints "desk: <message>" on stderr and exits with `code`.
struct Failure : std::runtime_error {
  explicit Failure(const std::string& message, int exit_code = kExitError)
      : std::runtime_error(message), code(exit_code) {}
  int code;
};

// Thrown by a verb that has finished and wants a particular exit code without
// a message (run --wait passes the program's code on).
struct Exit {
  int code;
};

// Some Win32 error codes the server answers with.
inline constexpr uint32_t kErrFileNotFound = 2;
inline constexpr uint32_t kErrPathNotFound = 3;
inline constexpr uint32_t kErrAccessDenied = 5;
inline constexpr uint32_t kErrInvalidHandle = 6;
inline constexpr uint32_t kErrNotSupported = 50;
inline constexpr uint32_t kErrInvalidParameter = 87;
inline constexpr uint32_t kErrBadPathname = 161;
inline constexpr uint32_t kErrBusy = 170;
inline constexpr uint32_t kErrBadExeFormat = 193;
inline constexpr uint32_t kErrNoMoreItems = 259;
inline constexpr uint32_t kErrDirectory = 267;
inline constexpr uint32_t kErrKeyDeleted = 1018;
inline constexpr uint32_t kErrTimeout = 1460;

// A readable reason for a Win32 error code, e.g. "not found (error 2)".
std::string error_text(uint32_t code);

// Gives a tailored message for some codes; an empty result means "use the
// generic one".
using Explain = std::function<std::string(uint32_t)>;

class Context {
 public:
  // Global options, filled by the command line.
  std::string machine_option;  // --machine
  bool json_output = false;    // --json
  std::string command_line;    // for the server's process list

  // The machine directory, absolute: --machine, else $DESK_MACHINE, else the default.
  std::string machine_dir() const;

  // Connects and greets the server; throws on failure. Only a verb that
  // called allow_start() starts a stopped machine: one that merely looks
  // says the machine is not running instead.
  proto::Channel& channel();
  void allow_start() { may_start_ = true; }
  // Connects only to a server that already runs; false when none does.
  // Throws when the machine directory cannot be used at all.
  bool connect_existing();
  bool connected() const { return chan_.is_open(); }
  const proto::hello_rep& hello();
  rtl::DriveMap drives();

  // The machine keeps its texts in the ANSI code page of its system locale;
  // desk prints and takes UTF-8. Every text crosses here, both ways.
  uint32_t code_page();
  std::string from_machine(std::string_view text);
  // Throws Failure naming `what` when the text is not UTF-8 or holds a
  // character the machine's code page cannot.
  std::string to_machine(std::string_view text, std::string_view what = "the text");

  // A synchronous call that must succeed. On failure throws Failure with
  // "<what>: <reason>", the reason from `explain` when it has one; a time-out
  // exits with kExitTimeout.
  template <proto::Req R>
  typename proto::Traits<R>::reply call(const typename proto::Traits<R>::request& q,
                                        std::string_view what, const Explain& explain = {}) {
    typename proto::Traits<R>::reply p;
    if (uint32_t st = channel().template call<R>(q, p)) fail(st, what, explain);
    return p;
  }
  // The same, handing the status back instead of throwing (a lost connection
  // still throws).
  template <proto::Req R>
  uint32_t try_call(const typename proto::Traits<R>::request& q,
                    typename proto::Traits<R>::reply& p) {
    uint32_t st = channel().template call<R>(q, p);
    if (st == proto::kErrorDisconnected || st == proto::Channel::kErrorBadReply) fail(st, "", {});
    return st;
  }
  [[noreturn]] void fail(uint32_t status, std::string_view what, const Explain& explain) const;

  // Prints `j` (pretty JSON) with --json, else `text` (a newline is added
  // when missing; nothing is printed for empty text).
  void print(const json& j, const std::string& text) const;
  // One JSON document per line, for streams (trace --follow).
  void print_line(const json& j) const;

  // A verb group such as "reg" or "wait": created on first use, so that
  // several files can add verbs to it.
  CLI::App* group(CLI::App& app, const std::string& name, const std::string& description);

  // Verbs that hand everything after their first positional argument to a
  // program untouched (`desk run WINPATH ARGS...`). main splits those
  // arguments off before CLI11 sees them.
  void pass_rest(CLI::App* verb, std::vector<std::string>* rest) {
    pass_rest_.push_back({verb, rest});
  }
  struct PassRest {
    CLI::App* verb;
    std::vector<std::string>* rest;
  };
  const std::vector<PassRest>& pass_rest_verbs() const { return pass_rest_; }

 private:
  void greet();

  proto::Channel chan_;
  proto::hello_rep hello_;
  bool greeted_ = false;
  bool may_start_ = false;
  uint32_t code_page_ = 0;
  std::vector<PassRest> pass_rest_;
};

// A window's texts (class and title) in UTF-8, as everything desk shows.
proto::WindowInfo readable(Context& ctx, proto::WindowInfo w);

// A program's main window, the one that takes its commands (desk main-window);
// none when the process has no top-level window without an owner.
std::optional<proto::WindowInfo> main_window_of(Context& ctx, uint32_t pid);
// Posts WM_COMMAND with a command id to a window, as a menu item's choice does.
void post_command(Context& ctx, uint32_t hwnd, uint16_t id);

// ---- argument parsing: every helper throws Failure naming `what` ----

// Decimal or 0x-prefixed hexadecimal, within [min, max].
uint64_t parse_number(std::string_view text, std::string_view what, uint64_t min = 0,
                      uint64_t max = UINT64_MAX);
uint32_t parse_pid(std::string_view text);
// Seconds (fractions allowed) to milliseconds, for --timeout.
uint32_t parse_timeout(std::string_view text);
// A duration of the machine's clock in milliseconds: "1500" (ms), "100ms",
// "6s", "1.5s", "2min", "1h".
uint64_t parse_duration(std::string_view text, std::string_view what);
// A locale or language by number (1031, 0x0407) or name (de-DE).
uint32_t parse_lcid(std::string_view text, std::string_view what, uint32_t max);
// A host path made absolute (relative to the current directory).
std::string absolute_host_path(std::string_view path);
// A Windows path of the machine to its host path.
std::string host_path_of(Context& ctx, std::string_view winpath, std::string* full_win = nullptr);

// Adds the standard --timeout S option (default 30 s) to a waiting verb.
void add_timeout_option(CLI::App* verb, std::string& storage);
inline constexpr const char* kDefaultTimeout = "30";

// Checks `done` until it holds or `timeout_ms` of real time have passed; true
// when it held. The server has no change notifications for what desk waits
// on (windows, menus, icons), so this looks again every 10 ms.
bool poll_until(uint32_t timeout_ms, const std::function<bool()>& done);

// Text helpers.
using rtl::iequals;
std::string hex32(uint32_t v);     // "0x1f"
std::string seconds(uint32_t ms);  // "1.5"

// The mouse, as a person uses it (mouse.cpp): each change goes through the
// machine's input, and returns once the machine is idle again. `flags` are
// mouse_input's (0: only a move).
void mouse_input(Context& ctx, int32_t x, int32_t y, uint32_t flags);
void mouse_click(Context& ctx, int32_t x, int32_t y, bool right, bool twice);
void mouse_drag(Context& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool right);

// ---- verb groups ----
void add_machine_verbs(CLI::App& app, Context& ctx);
void add_process_verbs(CLI::App& app, Context& ctx);
void add_registry_verbs(CLI::App& app, Context& ctx);
void add_trace_verbs(CLI::App& app, Context& ctx);
void add_clock_verbs(CLI::App& app, Context& ctx);
void add_settings_verbs(CLI::App& app, Context& ctx);
void add_device_verbs(CLI::App& app, Context& ctx);
void add_window_verbs(CLI::App& app, Context& ctx);
void add_input_verbs(CLI::App& app, Context& ctx);
void add_dialog_verbs(CLI::App& app, Context& ctx);
void add_tray_verbs(CLI::App& app, Context& ctx);
void add_capture_verbs(CLI::App& app, Context& ctx);
void add_sound_verbs(CLI::App& app, Context& ctx);
void add_mouse_verbs(CLI::App& app, Context& ctx);
void add_view_verbs(CLI::App& app, Context& ctx);

}  // namespace desk
