/*
 * Drives KrMnt through desk commands: desk_json runs one with --json and parses what it prints,
 * and the other helpers build on it to start the program, find its windows, read the tray and move
 * the manual clock. Steps that set the program working wait until the machine is idle, so what a
 * test reads next has settled.
 */
#include "krmnt.h"

#include <gtest/gtest.h>

namespace krmnt {

json desk_json(const desktest::Machine& m, std::vector<std::string> args) {
  // The flag must come before the verb, and an empty answer becomes a null json rather than a
  // parse error.
  args.insert(args.begin(), "--json");
  std::string out = m.must(args);
  return out.empty() ? json() : json::parse(out);
}

unsigned start(const desktest::Machine& m, const std::string& stdout_file) {
  std::vector<std::string> args = {"run"};
  if (!stdout_file.empty()) args.insert(args.end(), {"--stdout", stdout_file});
  args.push_back(kKrMnt);
  unsigned pid = desk_json(m, args)["pid"];
  m.must({"wait", "idle", "--timeout", "30"});
  return pid;
}

std::string main_window(const desktest::Machine& m, unsigned pid) {
  json list = desk_json(m, {"windows", "--all", "--pid", std::to_string(pid), "--class", "#32770"});
  // Only a window without a parent counts as the main one.
  for (const auto& w : list)
    if (w["parent"].is_null()) return w["hwnd"];
  return "";
}

json tray(const desktest::Machine& m) { return desk_json(m, {"tray"}); }

bool visible(const desktest::Machine& m, const std::string& hwnd) {
  return desk_json(m, {"window", hwnd})["visible"];
}

bool running(const desktest::Machine& m, unsigned pid) {
  // A pid missing from the list counts as not running.
  for (const auto& p : desk_json(m, {"ps"}))
    if (p["pid"] == pid) return p["state"] != "exited";
  return false;
}

void command(const desktest::Machine& m, const std::string& hwnd, unsigned id) {
  m.must({"post", hwnd, "WM_COMMAND", std::to_string(id), "0"});
  m.must({"wait", "idle", "--timeout", "30"});
}

void advance(const desktest::Machine& m, unsigned ms) { m.must({"clock", "advance", std::to_string(ms)}); }

json open_tray_menu(const desktest::Machine& m) {
  m.must({"tray", "click", "--right"});
  m.must({"wait", "idle", "--timeout", "30"});
  // The menu opens only once 100 ms pass on the manual clock, so the clock moves before waiting
  // for it.
  advance(m, 100);
  m.must({"wait", "menu", "--timeout", "30"});
  return desk_json(m, {"menu"});
}

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l == text) return true;
  return false;
}

}  // namespace krmnt
