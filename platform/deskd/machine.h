// The machine directory: the emulated computer's drives, settings and hives.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace deskd {

// The screen sizes a machine can have, in pixels a side.
inline constexpr uint32_t kMinScreenSide = 320, kMaxScreenSide = 4096;

struct Settings {
  uint32_t locale = 1033;       // system locale (LCID)
  bool country_override = false;
  std::string country;          // LOCALE_ICOUNTRY text when overridden
  uint32_t ui_language = 1033;  // LANGID of the user interface
  bool manual_clock = false;
  uint32_t screen_width = 1024, screen_height = 768;
  std::array<std::string, 26> drives;  // host root per drive letter
};

class Machine {
 public:
  explicit Machine(std::string dir) : dir_(std::move(dir)) {}
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& rel) const { return dir_ + "/" + rel; }

  // Creates the directory layout and the default files of a new machine;
  // keeps whatever already exists. Returns false with a reason.
  bool ensure(std::string& error);
  bool load_settings(std::string& error);
  bool save_settings(std::string& error) const;
  // Links the build's programs into the machine (lines "HOSTPATH\tWINPATH").
  void install_manifest(const std::string& manifest, std::vector<std::string>& problems) const;

  Settings settings;

 private:
  std::string dir_;
};

// Country code text of a locale, as LOCALE_ICOUNTRY gives it.
std::string country_of(uint32_t lcid);

}  // namespace deskd
