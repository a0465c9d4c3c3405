// rc: compiles a resource script into a C++ source file that carries the
// resources in their Windows layouts.
//
//   rc [-I DIR]... [-D NAME[=VALUE]]... [--language LANGID] -o OUT.cpp [--depfile OUT.d] SCRIPT.rc
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

#include "rc.h"

namespace {

void usage() {
  std::cerr << "usage: rc [-I DIR]... [-D NAME[=VALUE]]... [--language LANGID] -o OUT.cpp [--depfile OUT.d] "
               "SCRIPT.rc\n";
}

// Writes `text` to `path` whole or not at all.
void write_whole(const std::filesystem::path& path, const std::string& text) {
  // The temporary name carries the process id so that concurrent runs writing the same output do
  // not share a temporary file; the rename then puts the new file in place in one step.
  std::filesystem::path tmp = path;
  tmp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << text;
    // Flushing before the stream check makes a failed buffered write show up here rather than when
    // the stream is destroyed.
    f.flush();
    if (!f) {
      f.close();
      std::filesystem::remove(tmp);
      throw rc::Error("cannot write " + path.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp);
    throw rc::Error("cannot write " + path.string() + ": " + ec.message());
  }
}

}  // namespace

int main(int argc, char** argv) {
  rc::Options options;
  std::string out, depfile, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument as this option's value; a value-taking option given last exits
    // with status 2.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "rc: " << a << " needs " << what << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "-o") {
      out = value("a file name");
    } else if (a == "--depfile") {
      depfile = value("a file name");
    } else if (a == "-I") {
      options.include_dirs.push_back(value("a directory"));
    } else if (a.rfind("-I", 0) == 0) {
      options.include_dirs.push_back(a.substr(2));
    } else if (a == "-D" || a.rfind("-D", 0) == 0) {
      // Both "-D NAME" and "-DNAME" are accepted, and a definition without '=' gets the value 1:
      // -DDEBUG gives DEBUG=1, -DVER=3 gives VER=3.
      std::string d = a == "-D" ? value("a definition") : a.substr(2);
      size_t eq = d.find('=');
      options.defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
    } else if (a == "--language") {
      std::string v = value("a language id");
      char* end = nullptr;
      // Base 0 accepts 0x409 as well as 1033; an empty value, trailing characters or anything
      // above 0xFFFF is rejected.
      unsigned long l = std::strtoul(v.c_str(), &end, 0);
      if (!*v.c_str() || *end || l > 0xFFFF) {
        std::cerr << "rc: bad language id " << v << "\n";
        return 2;
      }
      options.default_language = static_cast<uint16_t>(l);
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "rc: unknown option " << a << "\n";
      usage();
      return 2;
    } else if (script.empty()) {
      script = a;
    } else {
      std::cerr << "rc: more than one script given\n";
      return 2;
    }
  }
  if (script.empty() || out.empty()) {
    usage();
    return 2;
  }
  try {
    rc::Compiled c = rc::compile(script, options);
    // emit_cpp gets only the script's file name, without its directory.
    write_whole(out, rc::emit_cpp(c, std::filesystem::path(script).filename().string()));
    if (!depfile.empty()) {
      auto escape = [](const std::string& p) {
        std::string s;
        for (char ch : p) {
          if (ch == ' ' || ch == '#') s += '\\';
          if (ch == '$') s += '$';
          s += ch;
        }
        return s;
      };
      // The rule names the absolute output path as target and every file the compiler read as a
      // prerequisite, one per continuation line.
      std::string text = escape(std::filesystem::absolute(out).string()) + ":";
      for (const auto& in : c.inputs) text += " \\\n  " + escape(in.string());
      write_whole(depfile, text + "\n");
    }
  } catch (const std::exception& e) {
    // Compile and write errors exit with 1, while bad command lines exit with 2.
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
