/*
 * Gives each thread its own channel to the session server and fills the process's identity, once
 * per process, from the first thread's greeting reply, the environment and the host. That identity
 * then supplies the drive map and the current directory used to turn Windows paths into full and
 * host paths. The current directory lives in a locked global so all threads share it, and the last
 * error is kept per thread. Any call that needs process data goes through process(), which opens
 * the calling thread's channel first.
 */
#include "nt.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace nt {

namespace {

constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_DIRECTORY = 267;

// Each thread has its own last error, as on Windows.
thread_local uint32_t t_last_error = 0;

struct ThreadChannel {
  proto::Channel ch;
};
// Created lazily by channel(); each thread greets the server on its own channel.
thread_local std::unique_ptr<ThreadChannel> t_channel;

std::once_flag g_once;
ProcessInfo g_process;
std::mutex g_cwd_lock;
std::string g_cwd;

std::string host_exe() {
  char buf[4096];
  // readlink does not terminate and leaves a byte spare; a failure gives an empty string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void open_channel(proto::Channel& ch, proto::hello_rep& rep) {
  std::string error;
  // On failure rep stays default and init_process falls back to host values.
  if (!ch.open(proto::default_machine_dir(), true, error)) {
    std::fprintf(stderr, "win32: %s\n", error.c_str());
    return;
  }
  proto::hello_req q;
  q.version = proto::kVersion;
  q.kind = 0;
  q.tid = static_cast<uint32_t>(syscall(SYS_gettid));
  q.image = env("DESK_IMAGE");
  if (q.image.empty()) q.image = host_exe();
  q.cmdline = env("DESK_CMDLINE");
  // A failed call or a differing server version closes the channel.
  if (ch.call<proto::Req::hello>(q, rep) != 0 || rep.server_version != proto::kVersion) {
    std::fprintf(stderr, "win32: the session server speaks protocol %u, this program %u\n",
                 rep.server_version, proto::kVersion);
    ch.close();
  }
}

void init_process(const proto::hello_rep& rep) {
  // A reply with no pid uses the host's.
  g_process.pid = rep.pid ? rep.pid : static_cast<uint32_t>(getpid());
  g_process.machine_dir = rep.machine_dir;
  for (size_t i = 0; i < 26 && i < rep.drives.size(); ++i) g_process.drives.roots[i] = rep.drives[i];
  std::string module = env("DESK_IMAGE");
  // The server's module is taken only when it holds a backslash, as a Windows path does.
  if (module.empty() && !rep.module.empty() && rep.module.find('\\') != std::string::npos)
    module = rep.module;
  std::string exe = host_exe();
  if (module.empty()) {
    if (auto w = rtl::to_windows(exe, g_process.drives)) module = *w;
  }
  // Last resort: "/usr/bin/notepad" becomes "C:\WINDOWS\system32\notepad.exe"; with no slash,
  // rfind gives npos and npos + 1 is 0, so the whole name is used.
  if (module.empty()) module = "C:\\WINDOWS\\system32\\" + exe.substr(exe.rfind('/') + 1) + ".exe";
  g_process.module = module;
  g_process.cmdline = env("DESK_CMDLINE");
  if (g_process.cmdline.empty()) g_process.cmdline = "\"" + module + "\"";
  // The order is DESK_CWD, the server's reply, the host directory mapped to a drive, then the
  // module's folder.
  std::string cwd = env("DESK_CWD");
  if (cwd.empty()) cwd = rep.cwd;
  if (cwd.empty()) {
    char buf[4096];
    if (getcwd(buf, sizeof buf))
      if (auto w = rtl::to_windows(buf, g_process.drives)) cwd = *w;
  }
  if (cwd.empty()) cwd = module.substr(0, module.rfind('\\'));
  // A bare drive such as "C:" becomes its root "C:\".
  if (cwd.size() == 2) cwd += '\\';
  g_cwd = cwd;
}

}  // namespace

proto::Channel& channel() {
  if (!t_channel) {
    t_channel = std::make_unique<ThreadChannel>();
    proto::hello_rep rep;
    open_channel(t_channel->ch, rep);
    // Only the first thread to connect fills the process data; later replies do not change it.
    std::call_once(g_once, [&] { init_process(rep); });
  }
  return t_channel->ch;
}

const ProcessInfo& process() {
  // Opening the channel is what fills g_process.
  channel();
  return g_process;
}

namespace {
std::mutex g_keys_lock;
std::unordered_set<uint32_t>& open_keys() {
  static std::unordered_set<uint32_t> keys;
  return keys;
}
}  // namespace

void registry_key_opened(uint32_t hkey) {
  std::lock_guard g(g_keys_lock);
  open_keys().insert(hkey);
}

bool registry_key_closing(uint32_t hkey) {
  std::lock_guard g(g_keys_lock);
  // erase reports whether the key was there, so a second close of one key returns false.
  return open_keys().erase(hkey) != 0;
}

uint32_t last_error() { return t_last_error; }
void set_last_error(uint32_t e) { t_last_error = e; }

std::string current_directory() {
  // Ensures g_cwd is filled before it is read.
  process();
  std::lock_guard l(g_cwd_lock);
  return g_cwd;
}

std::optional<std::string> full_path(std::string_view path) {
  std::string err;
  auto full = rtl::full_path(path, current_directory(), err);
  if (!full) set_last_error(ERROR_PATH_NOT_FOUND);
  return full;
}

std::optional<std::string> host_path(std::string_view path) {
  auto full = full_path(path);
  if (!full) return std::nullopt;
  std::string err;
  auto host = rtl::to_host(*full, process().drives, err);
  if (!host) set_last_error(ERROR_PATH_NOT_FOUND);
  return host;
}

bool set_current_directory(std::string_view path) {
  auto full = full_path(path);
  if (!full) return false;
  std::string err;
  auto host = rtl::to_host(*full, process().drives, err);
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0) {
    // A path that maps but does not exist gets a different code from one outside every drive.
    set_last_error(host ? 2 : ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    set_last_error(ERROR_DIRECTORY);
    return false;
  }
  // Keep the host's view in step, for the C runtime's relative paths.
  if (chdir(host->c_str()) != 0) {
    set_last_error(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::lock_guard l(g_cwd_lock);
  // Stored as the full Windows path, and only after chdir succeeded, so both views agree.
  g_cwd = *full;
  return true;
}

}  // namespace nt
