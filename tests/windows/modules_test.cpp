// Loading libraries: the search order, reference counts and exports, with a
// real program (modprobe) in a fresh machine. Two builds of one library tell
// apart which file the loader took.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using Lines = std::vector<std::string>;

// Runs modprobe with `args` to its end; its output lines.
Lines probe(const desktest::Machine& m, const std::vector<std::string>& args) {
  // The output file lives in the machine's directory; `--stdout` sends modprobe's standard output
  // there, and `--wait` makes the run return only after modprobe has ended, so the file is
  // complete when it is read below.
  std::string out = m.dir() + "/modprobe.out";
  std::vector<std::string> a = {"run", "--wait", "--stdout", out, "C:\\Tests\\modprobe.exe"};
  a.insert(a.end(), args.begin(), args.end());
  m.must(a);
  std::ifstream f(out);
  Lines lines;
  // Each line is stored without its newline; an empty or missing file gives no lines.
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

// Puts the library build `lib` at the Windows path `winpath` inside the machine, through the
// `install` verb.
void install(const desktest::Machine& m, const char* lib, const std::string& winpath) {
  m.must({"install", lib, winpath});
}

TEST(Modules, SearchOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
    std::string load;
    Lines expected;
  };
  // In these cases "where 0: 1" or "where 0: 2" shows which of the two builds was loaded; in the
  // missing case no handle was numbered, so `where 0` finds no export (-1) and `path 0` gets no
  // name ("-").
  const Case cases[] = {
      {"beside the program wins over system32",
       {{MODLIB_A, "C:\\Tests\\modtest.dll"}, {MODLIB_B, "C:\\WINDOWS\\system32\\modtest.dll"}},
       "modtest",
       {"attach 1", "load modtest: #0", "where 0: 1", "path 0: C:\\Tests\\modtest.dll"}},
      {"system32 before the Windows folder, any case",
       {{MODLIB_A, "C:\\WINDOWS\\modtest.dll"}, {MODLIB_B, "C:\\WINDOWS\\system32\\modtest.dll"}},
       "MODTEST.DLL",
       {"attach 2", "load MODTEST.DLL: #0", "where 0: 2",
        "path 0: C:\\WINDOWS\\system32\\modtest.dll"}},
      {"the Windows folder last",
       {{MODLIB_A, "C:\\WINDOWS\\modtest.dll"}},
       "modtest.dll",
       {"attach 1", "load modtest.dll: #0", "where 0: 1", "path 0: C:\\WINDOWS\\modtest.dll"}},
      {"a full path is taken as it is",
       {{MODLIB_A, "C:\\Tests\\modtest.dll"}, {MODLIB_B, "C:\\Data\\modtest.dll"}},
       "C:\\Data\\modtest.dll",
       {"attach 2", "load C:\\Data\\modtest.dll: #0", "where 0: 2",
        "path 0: C:\\Data\\modtest.dll"}},
      {"a trailing dot means no extension",
       {{MODLIB_A, "C:\\Tests\\modtest"}, {MODLIB_B, "C:\\Tests\\modtest.dll"}},
       "modtest.",
       {"attach 1", "load modtest.: #0", "where 0: 1", "path 0: C:\\Tests\\modtest"}},
      {"a missing library", {}, "modtest", {"load modtest: fail 126", "where 0: -1", "path 0: -"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each case keeps files installed by an earlier case out of the search.
    desktest::Machine m;
    for (const auto& [lib, win] : c.files) install(m, lib, win);
    // Every case runs the same three commands against handle #0, the first handle modprobe
    // numbered.
    EXPECT_EQ(probe(m, {"load", c.load, "where", "0", "path", "0"}), c.expected);
  }
}

TEST(Modules, ReferenceCountsAndExports) {
  desktest::Machine m;
  install(m, MODLIB_A, "C:\\WINDOWS\\system32\\modtest.dll");
  Lines expected = {
      "attach 1",
      "load modtest: #0",
      "load MODTEST.dll: #0",  // the loaded module, counted again; attached once
      "handle modtest: #0",
      "proc modlib_where: found",
      "proc nosuch: missing 127",
      "proc OutputDebugStringA: missing 127",  // a dependency's export is not the module's
      "string 1: 11 from modlib",              // the library's own resources
      "free 0: 1",
      "handle modtest.dll: #0",  // still loaded once
      "detach 1",
      "free 0: 1",
      "handle modtest: none 126",
      "free 0: 0 6",
  };
  // Each verb takes its following arguments; modprobe keeps #0 in its list after the unload, so
  // the last `free 0` passes a module that is gone and fails with error 6.
  EXPECT_EQ(probe(m, {"load", "modtest", "load", "MODTEST.dll", "handle", "modtest", "proc", "0",
                      "modlib_where", "proc", "0", "nosuch", "proc", "0", "OutputDebugStringA",
                      "string", "0", "1", "free", "0", "handle", "modtest.dll", "free", "0",
                      "handle", "modtest", "free", "0"}),
            expected);
}

TEST(Modules, PlatformLibrariesAndTheProgram) {
  desktest::Machine m;
  // user32 needs no install; modprobe's own module is the second distinct handle it sees, hence
  // #1.
  Lines expected = {
      "load user32: #0",
      "handle USER32.DLL: #0",
      "proc SendMessageA: found",
      "path 0: C:\\WINDOWS\\system32\\user32.dll",
      "handle modprobe: #1",
      "handle nosuch.dll: none 126",
      "load nosuch: fail 126",
  };
  // A name found nowhere fails with 126 for both GetModuleHandleA and LoadLibraryA.
  EXPECT_EQ(probe(m, {"load", "user32", "handle", "USER32.DLL", "proc", "0", "SendMessageA", "path",
                      "0", "handle", "modprobe", "handle", "nosuch.dll", "load", "nosuch"}),
            expected);
}

}  // namespace
