// Processes of the machine: started by the server (desk run, ShellExecute) or
// connected on their own; their end releases everything they held.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "server.h"

// The server's own environment, passed on to children without its DESK_ entries.
extern char** environ;

namespace deskd {

namespace {
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_BAD_EXE_FORMAT = 193;
constexpr uint32_t ERROR_DIRECTORY = 267;
constexpr uint32_t ERROR_TIMEOUT = 1460;

// A non-empty argument with no space, tab or quote stays as is. Otherwise it is wrapped in quotes
// with a backslash before each quote: a b becomes "a b", and an empty argument becomes "".
std::string quote_arg(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string r = "\"";
  for (char ch : a) {
    if (ch == '"') r += '\\';
    r += ch;
  }
  return r + "\"";
}
}  // namespace

uint32_t Server::handle(Ctx& ctx, const proto::run_req& q, proto::run_rep& p) {
  std::string err;
  auto drives = drive_map();
  auto image = rtl::full_path(q.image, "C:\\", err);
  if (!image) return ERROR_PATH_NOT_FOUND;
  auto host = rtl::to_host(*image, drives, err);
  if (!host) return ERROR_PATH_NOT_FOUND;
  struct stat st;
  if (stat(host->c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
  // Anything that is not a regular, executable file is reported as a bad image.
  if (!S_ISREG(st.st_mode) || access(host->c_str(), X_OK) != 0) return ERROR_BAD_EXE_FORMAT;

  // By default the working directory is the image's own: C:\apps\x.exe gives C:\apps.
  std::string cwd_win = q.cwd.empty() ? image->substr(0, image->rfind('\\')) : q.cwd;
  // A bare drive gets its root: C:\x.exe gives "C:", which becomes "C:\".
  if (cwd_win.size() == 2) cwd_win += '\\';
  // A relative directory is resolved against the image path.
  auto cwd_full = rtl::full_path(cwd_win, *image, err);
  std::optional<std::string> cwd_host;
  if (cwd_full) cwd_host = rtl::to_host(*cwd_full, drives, err);
  if (!cwd_host || stat(cwd_host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return ERROR_DIRECTORY;

  int out_fd = -1;
  if (!q.stdout_path.empty()) {
    // The output file must be an absolute host path; the server opens it and truncates it.
    if (q.stdout_path[0] != '/') return ERROR_INVALID_PARAMETER;
    out_fd = ::open(q.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0) return ERROR_ACCESS_DENIED;
  }

  std::string cmdline = quote_arg(*image);
  for (auto& a : q.args) cmdline += " " + quote_arg(a);
  // The child learns its machine, image, directory and command line only through these variables;
  // matching inherited entries are filtered out below.
  std::vector<std::string> env_store = {"DESK_MACHINE=" + machine_.dir(), "DESK_IMAGE=" + *image,
                                        "DESK_CWD=" + *cwd_full, "DESK_CMDLINE=" + cmdline};
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DESK_MACHINE=", 13) && std::strncmp(*e, "DESK_IMAGE=", 11) &&
        std::strncmp(*e, "DESK_CWD=", 9) && std::strncmp(*e, "DESK_CMDLINE=", 13))
      env_store.push_back(*e);
  }
  std::vector<char*> envp;
  // envp and argv point into env_store and arg_store, which must outlive posix_spawn.
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_store = {*host};
  arg_store.insert(arg_store.end(), q.args.begin(), q.args.end());
  std::vector<char*> argv;
  for (auto& a : arg_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's stdin is always /dev/null, and its stdout is /dev/null unless a file was given.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, cwd_host->c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with no blocked signals and SIGPIPE at its default, whatever the server's own
  // settings.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t dfl;
  sigemptyset(&dfl);
  sigaddset(&dfl, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &dfl);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = posix_spawn(&pid, host->c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // The server closes its copy whether or not the spawn worked.
  if (out_fd >= 0) ::close(out_fd);
  // posix_spawn returns an errno value rather than setting errno.
  if (rc != 0) {
    log("cannot start %s: %s", host->c_str(), std::strerror(rc));
    return ERROR_BAD_EXE_FORMAT;
  }
  // The record is made only after a successful spawn, with the caller's pid as parent.
  Process& proc = process_for(static_cast<uint32_t>(pid));
  proc.spawned = true;
  proc.parent = ctx.conn.pid;
  proc.image = *image;
  proc.cmdline = cmdline;
  proc.cwd = *cwd_full;
  p.pid = static_cast<uint32_t>(pid);
  log("started %s as process %d", image->c_str(), pid);
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::ps_req&, proto::ps_rep& p) {
  for (auto& [pid, proc] : processes_) {
    // Exited processes that have not yet been removed are left out.
    if (proc->exited) continue;
    proto::ProcessInfo i;
    i.pid = pid;
    i.parent = proc->parent;
    // State 1 means the process has waited at least once, or connected on its own without being
    // spawned here.
    i.state = proc->started || (proc->connected_once && !proc->spawned) ? 1 : 0;
    i.kind = proc->kind;
    i.threads = static_cast<uint32_t>(proc->threads.size());
    i.handles = static_cast<uint32_t>(proc->handles.size());
    i.image = proc->image;
    i.cmdline = proc->cmdline;
    p.processes.push_back(std::move(i));
  }
  return 0;
}

uint32_t Server::handle(Ctx&, const proto::kill_req& q, proto::kill_rep&) {
  auto it = processes_.find(q.pid);
  // Only processes of this machine may be ended through it.
  if (it == processes_.end() || it->second->exited || it->second->kind != 0)
    return ERROR_INVALID_PARAMETER;
  if (::kill(static_cast<pid_t>(q.pid), SIGKILL) != 0) return ERROR_ACCESS_DENIED;
  return 0;
}

uint32_t Server::handle(Ctx& ctx, const proto::process_wait_req& q, proto::process_wait_rep& p) {
  auto it = processes_.find(q.pid);
  // A process that is gone is answered at once from exit_codes_. A pid with no record is an
  // invalid parameter.
  if (it == processes_.end() || it->second->exited) {
    auto done = exit_codes_.find(q.pid);
    if (done == exit_codes_.end()) return ERROR_INVALID_PARAMETER;
    p.exit_code = static_cast<uint32_t>(done->second);
    return 0;
  }
  Later who{ctx.conn.id, ctx.seq};
  // On time-out the entry is removed and answered with ERROR_TIMEOUT. If the process ended first,
  // the entry is gone already and nothing happens.
  uint64_t timer = schedule_real(real_ms() + q.timeout_ms, [this, who] {
    for (auto w = exit_waiters_.begin(); w != exit_waiters_.end(); ++w) {
      if (w->who.conn == who.conn && w->who.seq == who.seq) {
        exit_waiters_.erase(w);
        reply_later(who, ERROR_TIMEOUT, proto::process_wait_rep{});
        return;
      }
    }
  });
  exit_waiters_.push_back({who, q.pid, timer});
  return proto::kPending;
}

void Server::notify_process_waiters(uint32_t pid) {
  // A pid without a recorded code reports 0.
  int code = exit_codes_.count(pid) ? exit_codes_[pid] : 0;
  for (auto w = exit_waiters_.begin(); w != exit_waiters_.end();) {
    if (w->pid == pid) {
      cancel(w->timer);
      proto::process_wait_rep rep;
      rep.exit_code = static_cast<uint32_t>(code);
      Later who = w->who;
      // The entry is erased before its reply is sent.
      w = exit_waiters_.erase(w);
      reply_later(who, 0, rep);
    } else {
      ++w;
    }
  }
}

void Server::reap_children() {
  for (;;) {
    int st;
    // Reaps every child that has ended, without blocking, until none is left.
    pid_t pid = waitpid(-1, &st, WNOHANG);
    if (pid <= 0) return;
    // A child killed by a signal reports 128 plus the signal number: SIGKILL (9) gives 137.
    int code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    auto it = processes_.find(static_cast<uint32_t>(pid));
    // Children the server does not track are reaped and skipped.
    if (it == processes_.end()) continue;
    // What the process sent before it ended is handled before its end is:
    // its connections are read to their end (a dead peer's end is there).
    std::vector<uint64_t> open;
    for (const Connection* c : it->second->threads) open.push_back(c->id);
    for (uint64_t id : open)
      if (Connection* c = find_conn(id)) read_client(*c, true);
    // Processing the remaining input can drop connections, and the last one going can remove the
    // process, so it is looked up again.
    drop_dead();
    it = processes_.find(static_cast<uint32_t>(pid));
    if (it == processes_.end()) continue;
    Process& proc = *it->second;
    proc.exited = true;
    proc.exit_code = code;
    log("process %d (%s) ended with %d", pid, proc.image.c_str(), code);
    process_gone(proc);
  }
}

// The process is over (reaped, or its last thread hung up): release all it held.
void Server::process_gone(Process& proc) {
  uint32_t pid = proc.pid;
  // Iterates over a copy, because thread_ended erases from thread_objs.
  for (auto& [tid, t] : std::map(proc.thread_objs)) thread_ended(proc, tid, static_cast<uint32_t>(proc.exit_code));
  release_process_objects(proc);
  if (proc.threads.empty()) windows_process_gone(proc);
  // A spawned process stays until it is reaped, so its exit code is known. One that connected on
  // its own goes when its last thread does.
  if (proc.threads.empty() && (proc.exited || !proc.spawned)) {
    exit_codes_[pid] = proc.exit_code;
    // The record of past exit codes is bounded at 4096 by erasing the first entry.
    if (exit_codes_.size() > 4096) exit_codes_.erase(exit_codes_.begin());
    processes_.erase(pid);
    notify_process_waiters(pid);
  }
}

void Server::release_thread(Connection& c) {
  // Mutexes this thread owns are abandoned.
  Process* proc = c.process;
  if (proc) {
    std::vector<std::shared_ptr<Mutex>> owned;
    // Ownership is collected from both the process's handles and the name table, so the same mutex
    // can appear twice; the check below skips repeats.
    for (auto& [h, o] : proc->handles)
      if (auto* m = std::get_if<std::shared_ptr<Mutex>>(&o); m && (*m)->owner == &c)
        owned.push_back(*m);
    for (auto& [name, weak] : named_mutexes_)
      if (auto m = weak.lock(); m && m->owner == &c) owned.push_back(m);
    for (auto& m : owned) {
      if (m->owner != &c) continue;
      m->owner = nullptr;
      m->recursion = 0;
      // The next taker gets a WAIT_ABANDONED result.
      m->abandoned = true;
      mutex_released(m);
    }
  }
  if (c.wait) {
    if (c.wait->timer) cancel(c.wait->timer);
    c.wait.reset();
  }
  // A thread that ended without saying so (its process was ended) is over too.
  if (proc) thread_ended(*proc, c.tid, static_cast<uint32_t>(proc->exit_code));
  // Its windows, timers and queue go with it; senders waiting on it get 0.
  windows_thread_gone(c);
  if (proc) {
    proc->threads.erase(&c);
    c.process = nullptr;
    // When the last thread leaves, the process goes with it.
    if (proc->threads.empty()) process_gone(*proc);
  }
}

}  // namespace deskd
