// desk: how a person, a script or a test drives an emulated machine.
// main sets up the global options and the help, lets each verb-group file
// register its verbs, and turns every failure into one line on stderr.
#include <cstdio>
#include <iostream>

#include "context.h"

namespace {

using desk::Context;

std::string verb_path(const CLI::App* a) {
  std::string path;
  for (; a && a->get_parent(); a = a->get_parent())
    path = a->get_name() + (path.empty() ? "" : " " + path);
  return path;
}

constexpr const char* kUsage = "desk [--machine DIR] [--json] VERB [ARGS...]";

bool is_help(const CLI::Option* o) { return o->get_name() == "--help" || o->check_lname("help"); }

// "desk reg set KEY VALUE TYPE [DATA...]", built from the verb's own options
// so that it cannot drift from what the parser accepts.
std::string synopsis(const CLI::App* a) {
  std::string s = "desk " + verb_path(a);
  std::string positionals;
  for (const CLI::Option* o : a->get_options()) {
    if (is_help(o)) continue;
    if (o->get_positional()) {
      std::string n = o->get_name();
      if (o->get_items_expected_max() > 1) n += "...";
      positionals += " " + (o->get_required() ? n : "[" + n + "]");
    } else {
      std::string n = o->get_name(false, true);
      if (auto comma = n.find(','); comma != std::string::npos) n = n.substr(comma + 1);
      if (o->get_items_expected_max() > 0) n += " " + o->get_option_text();
      s += " [" + n + "]";
    }
  }
  if (!a->get_subcommands({}).empty()) {
    std::string verbs;
    for (const CLI::App* sub : a->get_subcommands({})) verbs += (verbs.empty() ? "" : "|") + sub->get_name();
    s += a->get_require_subcommand_min() > 0 ? " " + verbs : " [" + verbs + "]";
  }
  return s + positionals;
}

// The usage line of a verb's help names the whole command: "desk reg set ...".
class Formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string) const override {
    return "Usage: " + synopsis(app) + "\n";
  }
};

void list_verbs(const CLI::App* a, std::string& out) {
  for (const CLI::App* sub : a->get_subcommands({})) {
    if (sub->get_name() == "help") continue;
    // A group that does something by itself (`desk clock`) gets a line too.
    if (sub->get_subcommands({}).empty() || sub->get_require_subcommand_min() == 0)
      out += "  " + synopsis(sub) + "\n      " + sub->get_description() + "\n";
    if (!sub->get_subcommands({}).empty()) list_verbs(sub, out);
  }
}

std::string full_help(const CLI::App& app) {
  std::string out =
      "desk: drive an emulated Windows machine the way a user would.\n"
      "\n"
      "Usage: " + std::string(kUsage) + "\n"
      "\n"
      "A machine is a directory (its C: drive, registry hives, settings, debug log\n"
      "and socket) with a session server, deskd, which the first command starts.\n"
      "\n"
      "Global options (before or after the verb):\n"
      "  --machine DIR   the machine directory; default $DESK_MACHINE, else ~/.desk/machine\n"
      "  --json          print JSON instead of text (a document per command; trace\n"
      "                  --follow prints one JSON object per line)\n"
      "\n"
      "Verbs:\n";
  list_verbs(&app, out);
  out +=
      "  desk help [VERB...]\n"
      "      Show this text, or the details of one verb (also: desk VERB --help).\n"
      "\n"
      "Windows paths (WINPATH) are paths of the machine such as 'C:\\Program Files\\x.exe';\n"
      "a relative one is taken from C:\\. Host paths (HOSTFILE, HOSTDIR, FILE) are Linux\n"
      "paths, relative to the current directory.\n"
      "\n"
      "Exit status: 0 success; 1 failure (a one-line reason on stderr); 2 bad usage;\n"
      "124 a wait or clock advance ran out of time; run --wait exits with the\n"
      "program's own exit code.\n";
  return out;
}

// Everything after the program's path belongs to the program (`desk run
// C:\x.exe -c text`), even when it looks like an option of desk: split it off
// before CLI11 parses, as env(1) and docker run do.
void split_program_args(std::vector<std::string>& args, const CLI::App& app, Context& ctx) {
  auto takes_value = [](const CLI::App* a, const std::string& tok) {
    if (tok.find('=') != std::string::npos) return false;
    const CLI::Option* o = a->get_option_no_throw(tok);
    return o && o->get_items_expected_max() > 0;
  };
  size_t i = 0;
  while (i < args.size() && args[i].size() > 1 && args[i][0] == '-')
    i += takes_value(&app, args[i]) ? 2 : 1;
  if (i >= args.size()) return;
  for (const auto& pr : ctx.pass_rest_verbs()) {
    if (args[i] != pr.verb->get_name()) continue;
    size_t j = i + 1;
    while (j < args.size()) {
      const std::string& t = args[j];
      if (t == "--") {
        ++j;
        break;
      }
      if (t.size() < 2 || t[0] != '-') break;
      j += takes_value(pr.verb, t) || takes_value(&app, t) ? 2 : 1;
    }
    if (j < args.size()) {
      pr.rest->assign(args.begin() + static_cast<std::ptrdiff_t>(j) + 1, args.end());
      args.resize(j + 1);
    }
    return;
  }
}

const CLI::App* deepest_parsed(const CLI::App* a) {
  for (const CLI::App* sub : a->get_subcommands()) return deepest_parsed(sub);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  Context ctx;
  for (int i = 0; i < argc; ++i) ctx.command_line += (i ? " " : "") + std::string(argv[i]);

  CLI::App app{"desk: drive an emulated Windows machine", "desk"};
  app.formatter(std::make_shared<Formatter>());
  app.add_option("--machine", ctx.machine_option, "The machine directory")->option_text("DIR");
  app.add_flag("--json", ctx.json_output, "Print JSON instead of text");
  // Global options may follow the verb too.
  app.fallthrough();
  // At most one verb: a word that happens to be a verb's name ("desk wait
  // trace start") stays an argument.
  app.require_subcommand(0, 1);

  desk::add_machine_verbs(app, ctx);
  desk::add_process_verbs(app, ctx);
  desk::add_registry_verbs(app, ctx);
  desk::add_trace_verbs(app, ctx);
  desk::add_clock_verbs(app, ctx);
  desk::add_settings_verbs(app, ctx);
  desk::add_device_verbs(app, ctx);
  desk::add_window_verbs(app, ctx);
  desk::add_input_verbs(app, ctx);
  desk::add_dialog_verbs(app, ctx);
  desk::add_tray_verbs(app, ctx);
  desk::add_capture_verbs(app, ctx);
  desk::add_sound_verbs(app, ctx);
  desk::add_mouse_verbs(app, ctx);
  desk::add_view_verbs(app, ctx);
  // A wait may begin while the programs it waits for are starting the
  // machine: it joins that start instead of saying the machine is not running.
  if (CLI::App* wait = app.get_subcommand_ptr("wait").get())
    wait->preparse_callback([&ctx](size_t) { ctx.allow_start(); });

  std::vector<std::string> topic;
  CLI::App* help = app.add_subcommand("help", "Show the help of desk or of one verb");
  help->add_option("VERB", topic, "The verb, e.g. reg set");
  help->callback([&] {
    const CLI::App* a = &app;
    for (const auto& word : topic) {
      const CLI::App* next = nullptr;
      for (const CLI::App* sub : a->get_subcommands({}))
        if (sub->get_name() == word) next = sub;
      if (!next) {
        std::string known = verb_path(a);
        throw desk::Failure("no verb \"" + word + "\"" + (known.empty() ? "" : " in \"" + known + "\"") +
                                "; 'desk help' lists them all",
                            desk::kExitUsage);
      }
      a = next;
    }
    std::cout << (a == &app ? full_help(app) : a->help());
  });

  std::vector<std::string> args(argv + 1, argv + argc);
  split_program_args(args, app, ctx);
  std::vector<char*> cargv = {argv[0]};
  for (auto& a : args) cargv.push_back(a.data());

  try {
    app.parse(static_cast<int>(cargv.size()), cargv.data());
    if (app.get_subcommands().empty()) {
      // Nothing to do is a usage error, as for any command line tool.
      std::fprintf(stderr, "desk: a verb is needed; usage: %s ('desk help' lists the verbs)\n", kUsage);
      return desk::kExitUsage;
    }
    return desk::kExitOk;
  } catch (const CLI::CallForHelp&) {
    const CLI::App* a = deepest_parsed(&app);
    std::cout << (a == &app ? full_help(app) : a->help());
    return desk::kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << full_help(app);
    return desk::kExitOk;
  } catch (const CLI::ParseError& e) {
    const CLI::App* at = deepest_parsed(&app);
    std::string where = verb_path(at);
    std::string msg = e.what();
    // A group without (or with an unknown) verb: name the verbs it has.
    if (!at->get_subcommands({}).empty() && at->get_subcommands().empty()) {
      std::string verbs;
      for (const CLI::App* sub : at->get_subcommands({})) verbs += (verbs.empty() ? "" : ", ") + sub->get_name();
      auto extra = app.remaining(true);
      msg = extra.empty() ? "a verb is needed: " + verbs
                          : "unknown verb \"" + extra.front() + "\"; the verbs are: " + verbs;
      if (at == &app && !extra.empty()) msg = "unknown verb \"" + extra.front() + "\"";
    }
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '.')) msg.pop_back();
    std::fprintf(stderr, "desk: %s%s%s (see 'desk help%s%s')\n", where.c_str(), where.empty() ? "" : ": ",
                 msg.c_str(), where.empty() ? "" : " ", where.c_str());
    return desk::kExitUsage;
  } catch (const desk::Failure& f) {
    std::cout.flush();
    std::fprintf(stderr, "desk: %s\n", f.what());
    return f.code;
  } catch (const desk::Exit& e) {
    std::cout.flush();
    return e.code;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::fprintf(stderr, "desk: %s\n", e.what());
    return desk::kExitError;
  }
}
