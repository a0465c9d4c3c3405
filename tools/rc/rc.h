// The resource compiler's model: what a script compiles into, and how errors
// are reported. The front end (preprocessor, parser) and the back end (C++
// source with the binary resources) meet here.
#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

// A source position; every error carries one so the user can find the fault.
struct Where {
  std::string file;
  int line = 0;
};

class Error : public std::runtime_error {
 public:
  Error(const Where& at, const std::string& what)
      : std::runtime_error(at.file.empty() ? what : at.file + ":" + std::to_string(at.line) + ": " + what) {}
  explicit Error(const std::string& what) : std::runtime_error(what) {}
};

// A resource type or name: an ordinal or an (upper-case) UTF-16 string.
struct Id {
  bool is_number = true;
  uint16_t number = 0;
  std::u16string text;

  static Id num(uint16_t n) { return Id{true, n, {}}; }
  static Id str(std::u16string s) { return Id{false, 0, std::move(s)}; }
  bool operator==(const Id&) const = default;
};

struct Resource {
  Id type;
  Id name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
  Where origin;
};

struct Options {
  std::vector<std::filesystem::path> include_dirs;
  std::vector<std::pair<std::string, std::string>> defines;  // -D NAME=VALUE
  uint16_t default_language = 0x0409;  // before the first LANGUAGE statement
};

// The script's resources in directory order (type, then name with strings
// first, then language), plus every file read (for build dependencies).
struct Compiled {
  std::vector<Resource> resources;
  std::vector<std::filesystem::path> inputs;
};

// Compiles a script. Throws Error naming the file and line of the fault.
Compiled compile(const std::filesystem::path& script, const Options& options);

// The C++ source that carries the resources and their directory under the
// exported symbol the win32 loader looks for.
std::string emit_cpp(const Compiled& compiled, const std::string& script_name);

// UTF-8 to UTF-16; throws Error at `at` on malformed input.
std::u16string utf8_to_utf16(std::string_view s, const Where& at);

constexpr const char* kDirectorySymbol = "desk_resource_directory";

}  // namespace rc
