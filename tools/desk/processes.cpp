// Programs of the machine: run, ps, kill, install, wait exit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "context.h"

namespace desk {

namespace {

namespace fs = std::filesystem;

// After the kill request, kill waits up to this long for the process to end; its message reports
// the limit as 10 s.
constexpr uint32_t kKillWaitMs = 10000;

// Maps the state number of a ps entry to its name; values outside 0..2 show as "unknown".
const char* state_name(uint32_t s) {
  switch (s) {
    case 0: return "starting";
    case 1: return "running";
    case 2: return "exited";
    default: return "unknown";
  }
}

// Waits for a process to end; returns its exit code. `label` names it in errors.
uint32_t wait_exit(Context& ctx, uint32_t pid, uint32_t timeout_ms, const std::string& label) {
  proto::process_wait_rep rep;
  // The wait runs in the server; a timeout becomes kExitTimeout, an invalid parameter is reported
  // as an unknown pid, and any other nonzero status goes to ctx.fail.
  uint32_t st = ctx.try_call<proto::Req::process_wait>({pid, timeout_ms}, rep);
  if (st == kErrTimeout)
    throw Failure(label + " did not end within " + seconds(timeout_ms) + " s", kExitTimeout);
  if (st == kErrInvalidParameter) throw Failure(label + ": no such process in this machine");
  if (st) ctx.fail(st, label, {});
  return rep.exit_code;
}

// Links `target` at `link` atomically: a new link is made beside it and
// renamed over the old one, so a program never sees a missing file.
void install_link(const std::string& target, const std::string& link, const std::string& win) {
  // Every filesystem call takes ec, so a failure becomes a Failure message with the Windows path
  // instead of a filesystem exception.
  std::error_code ec;
  fs::path lp(link);
  auto st = fs::symlink_status(lp, ec);
  // symlink_status looks at the link itself, so an existing link, even a dangling one, can be
  // replaced, while a real file or directory at that place stops the install.
  if (!ec && fs::exists(st) && !fs::is_symlink(st))
    throw Failure("cannot install " + win + ": " + link +
                  " exists and is not a link; remove it first");
  fs::create_directories(lp.parent_path(), ec);
  if (ec) throw Failure("cannot create the folder of " + win + ": " + ec.message());
  // The temporary name carries this process's pid, so two desks that install the same path at once
  // use different temporary links.
  std::string tmp = link + ".installing-" + std::to_string(getpid());
  // A leftover temporary link with the same name is removed first, because create_symlink fails
  // when its path exists.
  fs::remove(tmp, ec);
  fs::create_symlink(target, tmp, ec);
  if (ec) throw Failure("cannot install " + win + ": " + ec.message());
  // On POSIX, rename replaces the destination in one step; that is what makes the swap atomic.
  fs::rename(tmp, lp, ec);
  if (ec) {
    std::error_code ignored;
    // On failure the temporary link is removed, so no ".installing-" entry stays beside the
    // destination.
    fs::remove(tmp, ignored);
    throw Failure("cannot install " + win + ": " + ec.message());
  }
}

// Where the machine's drive C: holds a file of this name (any case), as
// Windows paths; a bounded look, for a hint.
std::vector<std::string> files_named(Context& ctx, const std::string& name) {
  // kMaxLook caps the entries visited and kMaxFound the matches, so a large drive cannot make a
  // failed run slow; the result is only a hint.
  constexpr size_t kMaxLook = 100000, kMaxFound = 5;
  std::vector<std::string> found;
  // roots[2] is taken as the host folder of drive C:; an empty root means nothing is searched.
  std::string root = ctx.drives().roots[2];
  if (root.empty()) return found;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  // ec is checked on each turn, so an error from the iterator ends the search quietly with what
  // was found so far.
  for (size_t seen = 0; !ec && it != end && seen < kMaxLook && found.size() < kMaxFound; it.increment(ec), ++seen) {
    // Names are compared without regard to case, as Windows compares them.
    if (!iequals(it->path().filename().string(), name)) continue;
    std::string rel = fs::path(it->path()).lexically_relative(root).string();
    // The relative host path gets backslashes, e.g. "Program Files/x/krmnt.exe" becomes
    // "C:\Program Files\x\krmnt.exe" before it is converted from the machine's encoding.
    std::replace(rel.begin(), rel.end(), '/', '\\');
    found.push_back(ctx.from_machine("C:\\" + rel));
  }
  return found;
}

// A program given by its bare name is looked for where Windows looks when
// no folder is given: the start folder (C:\), then the system folders.
std::string program_path(Context& ctx, const std::string& image) {
  // Any backslash, slash or colon makes the text a path, which is used unchanged, as with
  // "C:x.exe" or "tools\x.exe".
  if (image.find_first_of("\\/:") != std::string::npos) return image;
  // Only a name without a dot gets ".exe": "notepad" becomes "notepad.exe", while "setup.v2" is
  // tried as it is.
  std::string name = image.find('.') == std::string::npos ? image + ".exe" : image;
  const char* const folders[] = {"C:\\", "C:\\WINDOWS\\system32\\", "C:\\WINDOWS\\"};
  for (const char* folder : folders) {
    struct stat st;
    // Only regular files count, so a folder named like the program is skipped; stat follows
    // symlinks, so a file placed by desk install is found too.
    if (stat(host_path_of(ctx, folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return folder + name;
  }
  // The whole drive is searched only after all three folders fail, so that the error can say where
  // files of that name are.
  auto elsewhere = files_named(ctx, name);
  std::string where;
  for (const auto& f : elsewhere) where += (where.empty() ? "" : ", ") + f;
  throw Failure("cannot run " + image + ": looked for " + name + " in C:\\, C:\\WINDOWS\\system32 and C:\\WINDOWS; " +
                (where.empty() ? "the machine has no file of that name"
                               : "the machine has " + where + " (give the whole path)"));
}

}  // namespace

void add_process_verbs(CLI::App& app, Context& ctx) {
  struct RunOpts {
    std::string cwd, out, image, timeout;
    bool wait = false;
    std::vector<std::string> args;
  };
  // Shared so that the callback and the pass_rest registration both reach the same option storage
  // after this function returns.
  auto ro = std::make_shared<RunOpts>();
  CLI::App* run = app.add_subcommand("run", "Start a program of the machine and print its process id");
  run->add_option("--cwd", ro->cwd, "Start directory (default: the program's folder)")
      ->option_text("WINPATH");
  run->add_option("--stdout", ro->out, "Host file that receives the program's standard output")
      ->option_text("FILE");
  run->add_flag("--wait", ro->wait, "Wait for the program to end and exit with its exit code");
  add_timeout_option(run, ro->timeout);
  run->add_option("WINPATH", ro->image, "The program, e.g. 'C:\\Program Files\\KarstCam\\KrMnt.exe'")
      ->required();
  run->add_option("ARGS", ro->args, "Arguments for the program");
  run->footer(
      "A bare name (KrMnt.exe) is looked for in C:\\, C:\\WINDOWS\\system32 and C:\\WINDOWS, as\n"
      "Windows does; when it is not there, desk says where the machine has a file of that name.\n"
      "Options of desk come before WINPATH; everything after WINPATH goes to the program\n"
      "unchanged, even words that start with '-'. --timeout bounds --wait (default 30 s).\n"
      "Without --stdout the program's output is discarded.");
  // Registers ro->args to receive everything after WINPATH, which main splits off before CLI11
  // parses, so options meant for the program are not taken by desk.
  ctx.pass_rest(run, &ro->args);
  run->callback([&ctx, ro] {
    ctx.allow_start();
    // The timeout is parsed first, so a bad --timeout fails before the program starts.
    uint32_t timeout = parse_timeout(ro->timeout);
    proto::run_req q;
    // The bare name is resolved while it is still host text, and only the resolved path is
    // converted to the machine's encoding.
    q.image = ctx.to_machine(program_path(ctx, ro->image), "the program's path");
    for (const auto& a : ro->args) q.args.push_back(ctx.to_machine(a, "an argument"));
    q.cwd = ctx.to_machine(ro->cwd, "--cwd");
    if (!ro->out.empty()) q.stdout_path = absolute_host_path(ro->out);
    // The lambda turns server status codes into reasons specific to run; returning an empty string
    // keeps the generic message for every other code.
    auto rep = ctx.call<proto::Req::run>(q, "cannot run " + ro->image, [&](uint32_t st) -> std::string {
      switch (st) {
        case kErrFileNotFound: return "no such file in the machine";
        case kErrPathNotFound: return "not a path of the machine (unknown drive or bad path)";
        case kErrBadExeFormat: return "not a program (not an executable file)";
        case kErrDirectory:
          return "the start directory " + (ro->cwd.empty() ? "(the program's folder)" : ro->cwd) +
                 " does not exist";
        case kErrAccessDenied: return "cannot write the output file " + q.stdout_path;
        case kErrInvalidParameter: return "invalid output file " + q.stdout_path;
        default: return {};
      }
    });
    if (!ro->wait) {
      ctx.print(json{{"pid", rep.pid}}, std::to_string(rep.pid));
      return;
    }
    // In text mode the pid is printed before the wait, so a person sees it at once; in JSON mode a
    // single document with pid and exit code is printed at the end.
    if (!ctx.json_output) ctx.print(json(), std::to_string(rep.pid));
    uint32_t code =
        wait_exit(ctx, rep.pid, timeout, "process " + std::to_string(rep.pid) + " (" + ro->image + ")");
    if (ctx.json_output) ctx.print(json{{"pid", rep.pid}, {"exit_code", code}}, "");
    // A Unix exit status holds only 8 bits, so only the low byte of the Windows exit code
    // survives: 259 exits as 3. main catches Exit and returns this code.
    throw Exit{static_cast<int>(code & 0xFF)};
  });

  auto all = std::make_shared<bool>(false);
  CLI::App* ps = app.add_subcommand("ps", "List the programs running in the machine");
  ps->add_flag("--all", *all, "Also list tools (desk itself and other clients that are not programs)");
  ps->callback([&ctx, all] {
    auto rep = ctx.call<proto::Req::ps>({}, "cannot list the processes");
    // Image and command line are converted to host text once, before both the JSON and the table
    // use them.
    for (auto& p : rep.processes) {
      p.image = ctx.from_machine(p.image);
      p.cmdline = ctx.from_machine(p.cmdline);
    }
    json j = json::array();
    std::string t;
    char line[256];
    // The KIND column appears in the header only with --all, under the same condition as the rows
    // below that add it.
    std::snprintf(line, sizeof line, "%7s %7s  %-9s%s %7s %7s  %s\n", "PID", "PARENT", "STATE",
                  *all ? " KIND   " : "", "THREADS", "HANDLES", "COMMAND");
    t += line;
    for (const auto& p : rep.processes) {
      // Without --all only programs (kind 0) are listed; tools, such as desk's own connection, are
      // skipped.
      if (p.kind != 0 && !*all) continue;
      const char* kind = p.kind == 0 ? "program" : "tool";
      j.push_back({{"pid", p.pid},
                   {"parent", p.parent},
                   {"state", state_name(p.state)},
                   {"kind", kind},
                   {"threads", p.threads},
                   {"handles", p.handles},
                   {"image", p.image},
                   {"cmdline", p.cmdline}});
      std::snprintf(line, sizeof line, "%7u %7u  %-9s", p.pid, p.parent, state_name(p.state));
      t += line;
      if (*all) {
        std::snprintf(line, sizeof line, " %-7s", kind);
        t += line;
      }
      std::snprintf(line, sizeof line, " %7u %7u  ", p.threads, p.handles);
      t += line;
      // The command line is shown when there is one; otherwise the image path takes its place.
      t += (p.cmdline.empty() ? p.image : p.cmdline) + "\n";
    }
    ctx.print(j, t);
  });

  auto kill_pid = std::make_shared<std::string>();
  CLI::App* kill = app.add_subcommand("kill", "End a program of the machine at once");
  kill->add_option("PID", *kill_pid, "Its process id (see desk ps)")->required();
  kill->footer("Returns once the program has ended and the server has released what it held.");
  kill->callback([&ctx, kill_pid] {
    uint32_t pid = parse_pid(*kill_pid);
    // kill only requests the end; the wait below makes the verb return after the process has
    // ended, as the footer says.
    ctx.call<proto::Req::kill>({pid}, "cannot end process " + std::to_string(pid),
                               [](uint32_t st) -> std::string {
                                 if (st == kErrInvalidParameter)
                                   return "no program with this process id runs in the machine";
                                 return {};
                               });
    proto::process_wait_rep w;
    // Only a timeout status is turned into an error here.
    uint32_t st = ctx.try_call<proto::Req::process_wait>({pid, kKillWaitMs}, w);
    if (st == kErrTimeout)
      throw Failure("process " + std::to_string(pid) + " was killed but has not ended within " +
                    std::to_string(kKillWaitMs / 1000) + " s");
    ctx.print(json{{"pid", pid}, {"ended", true}}, "ended process " + std::to_string(pid));
  });

  struct InstallOpts {
    std::string host, win;
  };
  auto io = std::make_shared<InstallOpts>();
  CLI::App* install =
      app.add_subcommand("install", "Install a host file into the machine as a link to it");
  install->add_option("HOSTFILE", io->host, "The file on the host, e.g. the build's program")->required();
  install->add_option("WINPATH", io->win, "Where the machine sees it")->required();
  install->footer(
      "Creates the missing folders and a symbolic link to the absolute host path; an existing\n"
      "link is replaced atomically. Anything else already at WINPATH is left alone (error).");
  install->callback([&ctx, io] {
    // Like run and init, install may start the machine before its drive folders are looked up.
    ctx.allow_start();
    // The link points at the absolute path, so it resolves the same whatever the current directory
    // of whoever follows it.
    std::string target = absolute_host_path(io->host);
    struct stat st;
    // stat follows links, so a dangling host link fails here with the system's reason.
    if (stat(target.c_str(), &st) != 0)
      throw Failure("cannot install " + io->host + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw Failure("cannot install " + io->host + ": it is a directory");
    std::string full;
    // host_path_of also fills `full` with the Windows path, which the messages and the output use.
    std::string link = host_path_of(ctx, io->win, &full);
    install_link(target, link, full);
    ctx.print(json{{"host", target}, {"winpath", full}, {"path", link}},
              "installed " + full + " -> " + target);
  });

  struct WaitOpts {
    std::string pid, timeout;
  };
  auto wo = std::make_shared<WaitOpts>();
  // wait is a group made through ctx.group; main adds a preparse hook to it, so a wait can join a
  // machine that is still starting.
  CLI::App* wait = ctx.group(app, "wait", "Wait for a condition, with a time bound");
  CLI::App* wexit = wait->add_subcommand("exit", "Wait until a process has ended; print its exit code");
  wexit->add_option("PID", wo->pid, "Its process id")->required();
  add_timeout_option(wexit, wo->timeout);
  wexit->callback([&ctx, wo] {
    uint32_t pid = parse_pid(wo->pid);
    // The pid and the timeout are both validated before the server is asked, so bad input fails
    // without any request.
    uint32_t timeout = parse_timeout(wo->timeout);
    uint32_t code = wait_exit(ctx, pid, timeout, "process " + std::to_string(pid));
    ctx.print(json{{"pid", pid}, {"exit_code", code}},
              "process " + std::to_string(pid) + " ended with exit code " + std::to_string(code));
  });
}

}  // namespace desk
