// The lowest layer of the win32 libraries: the thread's channel to the
// session server, the process's identity (module, command line, current
// directory), Windows paths, and the thread's last error. The other DLLs
// build on this; programs never include it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client.h"
#include "paths.h"

namespace nt {

struct ProcessInfo {
  uint32_t pid = 0;
  std::string machine_dir;
  rtl::DriveMap drives;
  std::string module;   // the program's Windows path
  std::string cmdline;  // as GetCommandLineA returns it
  std::string windows_dir = "C:\\WINDOWS";
};

// The calling thread's channel, connected on first use (and the server
// started when none runs). Never null; a channel that could not connect
// answers every call with ERROR_PIPE_NOT_CONNECTED.
proto::Channel& channel();
const ProcessInfo& process();

// Makes a call and turns a failure into the thread's last error. Returns true on success.
template <proto::Req R>
bool call(const typename proto::Traits<R>::request& q, typename proto::Traits<R>::reply& p);
template <proto::Req R>
bool call(const typename proto::Traits<R>::request& q) {
  typename proto::Traits<R>::reply p;
  return call<R>(q, p);
}
template <proto::Req R>
void post(const typename proto::Traits<R>::request& q) {
  channel().post<R>(q);
}

// The registry keys this process opened and has not closed. Closing one
// needs no answer from the server, since the answer is known here; kernel32
// forgets a key closed with CloseHandle.
void registry_key_opened(uint32_t hkey);
// True when the key was open (it is forgotten now).
bool registry_key_closing(uint32_t hkey);

uint32_t last_error();
void set_last_error(uint32_t e);

// The current directory, as a full Windows path.
std::string current_directory();
// Sets it; false with the last error set when the folder does not exist.
bool set_current_directory(std::string_view path);

// A Windows path made full against the current directory, or nullopt with
// the last error set (ERROR_PATH_NOT_FOUND for paths outside every drive).
std::optional<std::string> full_path(std::string_view path);
// The host path of a Windows path, or nullopt with the last error set.
std::optional<std::string> host_path(std::string_view path);

template <proto::Req R>
bool call(const typename proto::Traits<R>::request& q, typename proto::Traits<R>::reply& p) {
  uint32_t st = channel().call<R>(q, p);
  if (st != 0) {
    set_last_error(st);
    return false;
  }
  return true;
}

}  // namespace nt
