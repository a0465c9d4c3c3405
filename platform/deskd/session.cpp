// Connection set-up, server control and the machine's settings.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "server.h"

namespace deskd {

namespace {
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
}

// Copies the drive roots from the saved settings, so the map reflects every set_drive change made
// so far.
rtl::DriveMap Server::drive_map() const {
  rtl::DriveMap m;
  m.roots = machine_.settings.drives;
  return m;
}

uint32_t Server::handle(Ctx& ctx, const proto::hello_req& q, proto::hello_rep& p) {
  Connection& c = ctx.conn;
  p.server_version = proto::kVersion;
  // A second hello on the same connection is refused. A version mismatch still returns 0 with
  // server_version filled in, so the client learns why before hangup closes the connection.
  if (c.hello) return ERROR_INVALID_PARAMETER;
  if (q.version != proto::kVersion) {
    log("refused a client speaking protocol %u (this server speaks %u)", q.version,
        proto::kVersion);
    c.hangup = true;  // the reply tells the client why; then we hang up
    return 0;
  }
  c.hello = true;
  c.tid = q.tid;
  c.kind = q.kind;
  Process& proc = process_for(c.pid);
  // Only the first connection of a process sets its kind. Image and command line that are already
  // known are kept, and the hello's values fill only empty fields.
  if (!proc.connected_once) {
    proc.kind = q.kind;
    if (proc.image.empty()) proc.image = q.image;
    if (proc.cmdline.empty()) proc.cmdline = q.cmdline;
  }
  proc.connected_once = true;
  proc.threads.insert(&c);
  c.process = &proc;
  p.pid = proc.pid;
  p.machine_dir = machine_.dir();
  p.drives.assign(machine_.settings.drives.begin(), machine_.settings.drives.end());
  p.module = proc.image;
  p.cwd = proc.cwd;
  return 0;
}

// Creates the Process on first mention of a pid, so every later lookup, for example from hello,
// finds the same record.
Process& Server::process_for(uint32_t pid) {
  auto& slot = processes_[pid];
  if (!slot) {
    slot = std::make_unique<Process>();
    slot->pid = pid;
  }
  return *slot;
}

uint32_t Server::handle(Ctx&, const proto::status_req&, proto::status_rep& p) {
  p.server_pid = static_cast<uint32_t>(getpid());
  p.persistent = opt_.persistent;
  p.clients = static_cast<uint32_t>(conns_.size());
  p.machine_dir = machine_.dir();
  p.problems = problems_;
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::shutdown_req& q, proto::shutdown_rep&) {
  if (q.end_processes) {
    // Collects the pids first and then kills them. Each one is reaped with waitpid, retrying on
    // EINTR, so no killed child stays unreaped.
    std::vector<pid_t> victims;
    for (auto& [pid, p] : processes_)
      if (p->spawned && !p->exited) victims.push_back(static_cast<pid_t>(pid));
    for (pid_t v : victims) ::kill(v, SIGKILL);
    for (pid_t v : victims) {
      int st;
      while (waitpid(v, &st, 0) < 0 && errno == EINTR) {
      }
    }
  }
  // Stop accepting at once, so that the next client starts a fresh server.
  unlink(machine_.path("socket").c_str());
  // The request still gets its reply, and the event loop ends once it sees quit_.
  quit_ = true;
  log("shutdown requested");
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_persistent_req& q, proto::set_persistent_rep&) {
  opt_.persistent = q.persistent != 0;
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::machine_info_req&, proto::machine_info_rep& p) {
  const Settings& s = machine_.settings;
  p.locale = s.locale;
  // Without an override the country follows the locale.
  p.country = s.country_override ? s.country : country_of(s.locale);
  p.ui_language = s.ui_language;
  p.clock_manual = manual_;
  p.now_ms = now();
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_locale_req& q, proto::set_locale_rep&) {
  Settings& s = machine_.settings;
  // A locale of 0 leaves the locale unchanged.
  if (q.locale) {
    if (q.locale > 0xFFFFF) return ERROR_INVALID_PARAMETER;
    s.locale = q.locale;
    // Setting only a locale drops an earlier country override, so the country follows the new
    // locale again.
    if (!q.set_country) s.country_override = false;
  }
  if (q.set_country) {
    if (q.country.size() > 80) return ERROR_INVALID_PARAMETER;
    s.country_override = true;
    s.country = q.country;
  }
  std::string err;
  // A failed save is only logged. The change stays in memory and the request still succeeds.
  if (!machine_.save_settings(err)) log("%s", err.c_str());
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_language_req& q, proto::set_language_rep&) {
  if (q.langid == 0 || q.langid > 0xFFFF) return ERROR_INVALID_PARAMETER;
  machine_.settings.ui_language = q.langid;
  std::string err;
  if (!machine_.save_settings(err)) log("%s", err.c_str());
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::set_drive_req& q, proto::set_drive_rep&) {
  uint32_t l = q.letter;
  // Lower case is folded to upper case, for example 'c' (99) - 32 = 'C' (67). An empty host_dir
  // removes the drive, except for C:, and any other host_dir must be an absolute path.
  if (l >= 'a' && l <= 'z') l -= 32;
  if (l < 'A' || l > 'Z') return ERROR_INVALID_PARAMETER;
  if (l == 'C' && q.host_dir.empty()) return ERROR_INVALID_PARAMETER;  // C: stays
  if (!q.host_dir.empty() && q.host_dir[0] != '/') return ERROR_INVALID_PARAMETER;
  // The index is 0 for A: through 25 for Z:.
  machine_.settings.drives[l - 'A'] = q.host_dir;
  std::string err;
  if (!machine_.save_settings(err)) log("%s", err.c_str());
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::threads_req&, proto::threads_rep& p) {
  for (auto& [pid, proc] : processes_) {
    // A spawned process that has no connected thread yet is listed once with tid 0.
    if (proc->spawned && !proc->started && proc->threads.empty() && !proc->exited)
      p.threads.push_back({pid, 0, 0, "starting"});
    for (Connection* c : proc->threads) {
      // Only connections of kind 0 are listed. The third field is 1 while the thread waits in the
      // server.
      if (c->kind != 0) continue;
      std::string what = c->waiting() ? "waiting" : (c->tracked ? "running" : "not tracked");
      p.threads.push_back({pid, c->tid, c->waiting() ? 1u : 0u, what});
    }
  }
  return 0;
}

}  // namespace deskd
