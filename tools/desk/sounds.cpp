// Sounds the machine's programs played: sounds.
#include <cstdio>

#include "context.h"

namespace desk {

void add_sound_verbs(CLI::App& app, Context& ctx) {
  CLI::App* sounds = app.add_subcommand("sounds", "List the sounds the machine's programs played");
  sounds->footer(
      "Each line: the machine clock's time in ms, the process id, the name the program\n"
      "asked for, how it was resolved (alias, file or default) and the file it names.\n"
      "With --json a list of {time_ms, pid, name, how, path}.");
  // Every recorded entry comes back in one sounds_read reply. Each is printed as one line, or as
  // one element of the JSON array.
  sounds->callback([&ctx] {
    auto rep = ctx.call<proto::Req::sounds_read>({}, "cannot read the sounds played");
    json j = json::array();
    std::string text;
    // s is a copy, so converting name and path from the machine's code page to UTF-8 leaves rep
    // untouched.
    for (auto s : rep.entries) {
      s.name = ctx.from_machine(s.name);
      s.path = ctx.from_machine(s.path);
      j.push_back({{"time_ms", s.time_ms}, {"pid", s.pid}, {"name", s.name}, {"how", s.how}, {"path", s.path}});
      // 48 bytes hold the widest %10llu and %7u values, the separators and the NUL.
      char head[48];
      std::snprintf(head, sizeof head, "%10llu %7u  ", static_cast<unsigned long long>(s.time_ms), s.pid);
      // The path column and its two spaces are left out when the entry names no file.
      text += head + s.name + "  " + s.how + (s.path.empty() ? "" : "  " + s.path) + "\n";
    }
    ctx.print(j, text);
  });
}

}  // namespace desk
