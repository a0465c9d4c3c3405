// deskd --machine DIR [--ready-fd N] [--persistent] [--manifest FILE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "environment.h"
#include "server.h"

#ifndef DESK_INSTALL_MANIFEST
// Builds that do not define the manifest path get an empty one.
#define DESK_INSTALL_MANIFEST ""
#endif

int main(int argc, char** argv) {
  deskd::Options opt;
  opt.machine = proto::default_machine_dir();
  opt.manifest = DESK_INSTALL_MANIFEST;
  // The environment variable overrides the built-in path. Arguments are read afterwards, so
  // --manifest overrides both.
  if (const char* m = std::getenv("DESK_INSTALL_MANIFEST")) opt.manifest = m;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--machine" && i + 1 < argc)
      opt.machine = argv[++i];
    else if (a == "--ready-fd" && i + 1 < argc)
      opt.ready_fd = std::atoi(argv[++i]);
    else if (a == "--persistent")
      opt.persistent = true;
    else if (a == "--manifest" && i + 1 < argc)
      opt.manifest = argv[++i];
    else if (a == "--linger-ms" && i + 1 < argc)
      opt.linger_ms = std::atoi(argv[++i]);
    else {
      // Any unknown argument, or an option given without its value, ends the program with status
      // 2.
      std::fprintf(stderr, "usage: deskd --machine DIR [--ready-fd N] [--persistent]\n");
      return 2;
    }
  }
  // For example, "m/" run from /home becomes "/home/m/". The next line drops the trailing slash,
  // giving "/home/m", but leaves a bare "/" as it is.
  opt.machine = std::filesystem::absolute(opt.machine).lexically_normal().string();
  if (opt.machine.size() > 1 && opt.machine.back() == '/') opt.machine.pop_back();
  // Our log goes beside the machine's other files.
  std::filesystem::create_directories(opt.machine);
  deskd::Server server(opt);
  // The server's return value becomes the process exit status.
  return server.run();
}
