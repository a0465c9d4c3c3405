/*
 * Implements the shared Context of the desk verbs and the parsing and text helpers that context.h
 * declares. A Context connects lazily: channel() opens and greets the session server the first
 * time it is needed, opens with the start flag only after allow_start(), and refuses to reconnect
 * once a greeted connection has closed. greet() fills the hello reply that hello() and drives()
 * read later. The code page learned from machine_info is kept for every later text conversion.
 * Failed calls end in fail(), which picks the message and exit code that main reports; the parsing
 * helpers throw Failure the same way.
 */
#include "context.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "codepages.h"
#include "locales.h"

namespace desk {

namespace fs = std::filesystem;

// A locale the table does not know: the code page of Western Europe.
constexpr uint32_t kDefaultCodePage = 1252;

// Known codes get a short reason and any other code "failed"; the number is always appended, e.g.
// 2 gives "not found (error 2)" and 9999 gives "failed (error 9999)".
std::string error_text(uint32_t code) {
  const char* reason = nullptr;
  switch (code) {
    case 1: reason = "the session server does not know this request"; break;
    case kErrFileNotFound: reason = "not found"; break;
    case kErrPathNotFound: reason = "path not found"; break;
    case kErrAccessDenied: reason = "access denied"; break;
    case kErrInvalidHandle: reason = "invalid handle"; break;
    case kErrNotSupported: reason = "not supported"; break;
    case kErrInvalidParameter: reason = "invalid parameter"; break;
    case kErrBadPathname: reason = "bad path name"; break;
    case kErrBusy: reason = "busy"; break;
    case kErrBadExeFormat: reason = "not a program"; break;
    case proto::kErrorDisconnected: reason = "the session server closed the connection"; break;
    case 234: reason = "more data than fits"; break;
    case kErrNoMoreItems: reason = "no more items"; break;
    case kErrDirectory: reason = "not a directory"; break;
    case kErrKeyDeleted: reason = "the key was deleted"; break;
    case 1450: reason = "out of resources"; break;
    case kErrTimeout: reason = "timed out"; break;
    case proto::Channel::kErrorBadReply: reason = "unreadable reply from the session server"; break;
    default: break;
  }
  std::string s = reason ? reason : "failed";
  return s + " (error " + std::to_string(code) + ")";
}

std::string Context::machine_dir() const {
  std::string dir = machine_option.empty() ? proto::default_machine_dir() : machine_option;
  std::error_code ec;
  // A relative --machine is resolved against the current directory.
  fs::path p = fs::absolute(dir, ec);
  if (ec) throw Failure("bad machine directory " + dir + ": " + ec.message());
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

void Context::greet() {
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = 1;  // a tool: not part of idle detection, not killable as a program
  q.tid = static_cast<uint32_t>(gettid());
  q.image = "desk";
  q.cmdline = command_line;
  // The reply lands in hello_, which hello() and drives() hand out later.
  uint32_t st = chan_.call<proto::Req::hello>(q, hello_);
  if (st)
    throw Failure("the session server of " + machine_dir() + " refused the connection: " +
                  error_text(st));
  // On a version mismatch the channel is closed before throwing, and greeted_ stays false.
  if (hello_.server_version != proto::kVersion) {
    chan_.close();
    throw Failure("the session server of " + machine_dir() + " speaks protocol version " +
                  std::to_string(hello_.server_version) + ", this desk speaks version " +
                  std::to_string(proto::kVersion) + "; use a desk of the same build");
  }
  // From here on a closed channel means the server dropped the connection, and channel() refuses
  // to reopen it.
  greeted_ = true;
}

proto::Channel& Context::channel() {
  if (!chan_.is_open()) {
    // Once greeted, a closed channel is reported as an error rather than reconnected.
    if (greeted_) throw Failure("the session server closed the connection");
    // Without allow_start() only a running server is accepted; connect_existing has already
    // greeted it on success.
    if (!may_start_) {
      if (!connect_existing())
        throw Failure("machine " + machine_dir() + " is not running ('desk start' starts it)");
      return chan_;
    }
    std::string err;
    // Only this path, taken after allow_start(), opens with true; connect_existing opens with
    // false.
    if (!chan_.open(machine_dir(), true, err)) throw Failure(err);
    greet();
  }
  return chan_;
}

bool Context::connect_existing() {
  if (chan_.is_open()) return true;
  std::string err;
  if (!chan_.open(machine_dir(), false, err)) {
    // A missing server is the one failure reported as false; any other open error throws with the
    // channel's message.
    if (chan_.no_server()) return false;
    throw Failure(err);
  }
  greet();
  return true;
}

const proto::hello_rep& Context::hello() {
  // channel() makes sure greet() has run, so hello_ is filled before it is returned.
  channel();
  return hello_;
}

uint32_t Context::code_page() {
  // 0 marks the code page as not yet read, so machine_info is asked once and the answer kept; a
  // locale that find_locale does not know falls back to kDefaultCodePage.
  if (!code_page_) {
    auto m = call<proto::Req::machine_info>({}, "cannot read the machine's settings");
    const rtl::LocaleInfo* l = rtl::find_locale(m.locale);
    code_page_ = l ? l->ansi_code_page : kDefaultCodePage;
  }
  return code_page_;
}

// ASCII is the same in every code page: such texts need no round trip to
// the server to learn the machine's.
static bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Context::from_machine(std::string_view text) {
  // Pure ASCII returns unchanged without calling code_page(), so it never opens a connection.
  if (ascii(text)) return std::string(text);
  return rtl::code_page_to_utf8(text, code_page());
}

std::string Context::to_machine(std::string_view text, std::string_view what) {
  if (ascii(text)) return std::string(text);
  // When the machine's code page cannot hold the text, a second conversion to 65001 (UTF-8) tells
  // invalid input apart from characters the code page lacks, and each gets its own message.
  if (auto bytes = rtl::utf8_to_code_page(text, code_page())) return *bytes;
  if (!rtl::utf8_to_code_page(text, 65001))
    throw Failure(std::string(what) + " is not UTF-8 text");
  throw Failure(std::string(what) + " \"" + std::string(text) +
                "\" has characters that the machine's code page " + std::to_string(code_page()) +
                " cannot hold");
}

rtl::DriveMap Context::drives() {
  rtl::DriveMap m;
  const auto& d = hello().drives;
  // Only as many roots as both lists hold are copied; extra drives from the server are ignored and
  // missing ones keep DriveMap's defaults.
  for (size_t i = 0; i < d.size() && i < m.roots.size(); ++i) m.roots[i] = d[i];
  return m;
}

void Context::fail(uint32_t status, std::string_view what, const Explain& explain) const {
  // A lost connection and an unreadable reply get fixed messages that ignore both what and
  // explain.
  if (status == proto::kErrorDisconnected)
    throw Failure("the session server of " + machine_dir() + " closed the connection");
  if (status == proto::Channel::kErrorBadReply)
    throw Failure("the session server of " + machine_dir() +
                  " sent a reply this desk cannot read; use a desk of the same build");
  // An explain that returns empty falls back to error_text; an empty what, as try_call passes,
  // leaves just the reason. Status 2 with what "cannot open x" gives "cannot open x: not found
  // (error 2)".
  std::string reason = explain ? explain(status) : std::string();
  if (reason.empty()) reason = error_text(status);
  std::string msg = what.empty() ? reason : std::string(what) + ": " + reason;
  // Only a time-out status exits with kExitTimeout; every other status exits with kExitError.
  throw Failure(msg, status == kErrTimeout ? kExitTimeout : kExitError);
}

static std::string dump(const json& j, int indent) {
  // Registry data and trace texts are bytes: never let a stray byte abort output.
  return j.dump(indent, ' ', false, json::error_handler_t::replace);
}

void Context::print(const json& j, const std::string& text) const {
  // With --json the text is ignored, and the JSON is printed even when the text is empty.
  if (json_output) {
    std::cout << dump(j, 2) << '\n';
  } else if (!text.empty()) {
    std::cout << text;
    if (text.back() != '\n') std::cout << '\n';
  }
  // Flushed every time so a result is not held in the buffer while the verb goes on or waits.
  std::cout.flush();
}

// An indent of -1 makes nlohmann emit the whole document on one line.
void Context::print_line(const json& j) const { std::cout << dump(j, -1) << '\n'; }

CLI::App* Context::group(CLI::App& app, const std::string& name, const std::string& description) {
  // An existing subcommand of that name is reused, so several files can add verbs to one group;
  // only its first creation sets the description and requires exactly one subcommand.
  for (CLI::App* sub : app.get_subcommands({}))
    if (sub->get_name() == name) return sub;
  CLI::App* g = app.add_subcommand(name, description);
  g->require_subcommand(1, 1);
  return g;
}

proto::WindowInfo readable(Context& ctx, proto::WindowInfo w) {
  w.class_name = ctx.from_machine(w.class_name);
  w.title = ctx.from_machine(w.title);
  return w;
}

// ---- parsing ----

uint64_t parse_number(std::string_view text, std::string_view what, uint64_t min, uint64_t max) {
  std::string_view t = text;
  int base = 10;
  // The prefix needs a digit after it: "0x" alone stays decimal and is then rejected as not a
  // number.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  uint64_t v = 0;
  // from_chars takes no sign or leading spaces, so "-1" and " 5" fail as not a number; on overflow
  // it reports result_out_of_range with end past the digits, which passes the first check and
  // lands in the range error.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  auto range = [&] {
    return std::string(what) + " must be between " + std::to_string(min) + " and " +
           std::to_string(max);
  };
  // For example "0x1F" gives 31, "12a" is not a number and "0x100000000" with max 0xFFFFFFFF is
  // out of range.
  if (t.empty() || ec == std::errc::invalid_argument || end != t.data() + t.size())
    throw Failure(std::string(what) + " must be a number (decimal or 0x hex), not \"" +
                  std::string(text) + "\"");
  if (ec == std::errc::result_out_of_range || v < min || v > max)
    throw Failure(range() + ", not " + std::string(text));
  return v;
}

uint32_t parse_pid(std::string_view text) {
  // A PID is accepted from 1 to 0x7FFFFFFF.
  return static_cast<uint32_t>(parse_number(text, "PID", 1, 0x7FFFFFFF));
}

uint32_t parse_timeout(std::string_view text) {
  std::string s(text);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // strtod must consume the whole text; infinity and NaN are rejected.
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v))
    throw Failure("--timeout takes seconds, not \"" + s + "\"");
  if (v <= 0 || v > 4000000)
    throw Failure("--timeout must be more than 0 and at most 4000000 seconds, not " + s);
  // Rounded up so any positive time gives at least 1 ms: "1.5" gives 1500 and "0.0001" gives 1;
  // the 4000000 s bound keeps the result within uint32_t.
  double ms = std::ceil(v * 1000);
  return static_cast<uint32_t>(ms);
}

uint64_t parse_duration(std::string_view text, std::string_view what) {
  struct Unit {
    const char* suffix;
    double ms;
  };
  // Longest suffixes first: "ms" before "s".
  constexpr Unit kUnits[] = {{"ms", 1}, {"min", 60000}, {"s", 1000}, {"h", 3600000}};
  std::string s(text);
  double scale = 1;
  for (const Unit& u : kUnits) {
    size_t n = std::strlen(u.suffix);
    // A suffix is only stripped when something remains before it, so a bare "s" fails as not a
    // duration; with no suffix the number is milliseconds.
    if (s.size() > n && s.compare(s.size() - n, n, u.suffix) == 0) {
      s.resize(s.size() - n);
      scale = u.ms;
      break;
    }
  }
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Signs are refused explicitly because strtod accepts them; "-0" would otherwise pass the v < 0
  // test.
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || v < 0 || s[0] == '-' || s[0] == '+')
    throw Failure(std::string(what) + " is a duration such as 1500 (milliseconds), 100ms, 6s or 2min, not \"" +
                  std::string(text) + "\"");
  // Rounded to whole milliseconds: "1.5s" loses its "s", gets scale 1000 and gives 1500; "2min"
  // gives 120000.
  double ms = std::round(v * scale);
  // The cap keeps the value within what the cast to uint64_t can hold.
  if (ms > 9007199254740992.0) throw Failure(std::string(what) + " is too long: " + std::string(text));
  return static_cast<uint64_t>(ms);
}

uint32_t parse_lcid(std::string_view text, std::string_view what, uint32_t max) {
  // A leading digit selects the numeric form; anything else is looked up as a locale name.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
    return static_cast<uint32_t>(parse_number(text, what, 1, max));
  if (const rtl::LocaleInfo* l = rtl::find_locale_by_name(text)) return l->lcid;
  throw Failure(std::string(what) + " is a number (1031, 0x0407) or a name such as de-DE, not \"" + std::string(text) +
                "\"; 'desk locale --list' shows them");
}

std::string absolute_host_path(std::string_view path) {
  if (path.empty()) throw Failure("an empty host path was given");
  std::error_code ec;
  // A relative path resolves against the current directory and lexically_normal drops "." and
  // "..": "out/../a.png" in /tmp gives "/tmp/a.png".
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) throw Failure("bad host path " + std::string(path) + ": " + ec.message());
  return p.lexically_normal().string();
}

std::string host_path_of(Context& ctx, std::string_view winpath, std::string* full_win) {
  std::string err;
  // The path is converted to the machine's code page first, and a relative Windows path is
  // completed against "C:\".
  auto full = rtl::full_path(ctx.to_machine(winpath, "the Windows path"), "C:\\", err);
  if (!full) throw Failure("bad Windows path \"" + std::string(winpath) + "\": " + err);
  // The mapping uses the drive roots taken from the hello reply.
  auto host = rtl::to_host(*full, ctx.drives(), err);
  if (!host) throw Failure("cannot map " + ctx.from_machine(*full) + ": " + err);
  // full_win receives the completed Windows path back in UTF-8.
  if (full_win) *full_win = ctx.from_machine(*full);
  return *host;
}

bool poll_until(uint32_t timeout_ms, const std::function<bool()>& done) {
  auto now_ms = [] {
    timespec ts;
    // CLOCK_MONOTONIC, so changes to the wall clock neither stretch nor cut the wait.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  };
  uint64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    // done is checked before the deadline, so it runs at least once even with a time-out of 0.
    if (done()) return true;
    if (now_ms() >= deadline) return false;
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void add_timeout_option(CLI::App* verb, std::string& storage) {
  // Preset before add_option, so an omitted --timeout leaves "30", which parse_timeout turns into
  // 30000 ms.
  storage = kDefaultTimeout;
  verb->add_option("--timeout", storage,
                   "Give up after S seconds (default 30); desk then exits with 124")
      ->option_text("S");
}

std::string seconds(uint32_t ms) {
  std::string s = std::to_string(ms / 1000);
  // Trailing zeros are trimmed only when a fraction exists, and that fraction has a nonzero digit,
  // so integer digits are never cut: 1500 gives "1.5", 1050 gives "1.05" and 2000 gives "2".
  if (ms % 1000) {
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%03u", ms % 1000);
    s += frac;
    while (s.back() == '0') s.pop_back();
  }
  return s;
}

std::string hex32(uint32_t v) {
  char buf[16];
  // Lower-case hex without padding, e.g. 31 gives "0x1f".
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

}  // namespace desk
