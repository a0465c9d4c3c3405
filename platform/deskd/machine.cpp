#include "machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "locales.h"
#include "paths.h"
#include "profile.h"
#include "regfile.h"

namespace fs = std::filesystem;

namespace deskd {

namespace {

// What the camera's installation leaves on a machine, so that a new machine
// has something real for the tray program to do.
constexpr const char* kDefaultMachineHive =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KarstCam]\n"
    "\"StartPreview\"=dword:00000000\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
    "\"ProductName\"=\"Microsoft Windows XP\"\n"
    "\"CurrentVersion\"=\"5.1\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Cam8421]\n"
    "\"APCustomer\"=dword:0000001f\n"
    "\n"
    // The capture device's settings page.
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{71F96464-78F3-11D0-A18C-00A0C9118956}\\InprocServer32]\n"
    "@=\"C:\\\\WINDOWS\\\\system32\\\\kswdmcap.ax\"\n"
    "\n";
constexpr const char* kDefaultUserHive =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\KarstCam]\n"
    "\n";
constexpr const char* kDefaultOemIni =
    "[Frequency]\r\n"
    "PowerFrequency=50\r\n"
    "PowerFrequency_init=0\r\n";

bool write_new(const std::string& path, const std::string& text, std::string& error) {
  if (fs::exists(path)) return true;
  if (!deskd::reg::save_atomic(path, text, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return true;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

std::string country_of(uint32_t lcid) {
  if (const rtl::LocaleInfo* l = rtl::find_locale(lcid)) return l->country_code;
  return "1";
}

bool Machine::ensure(std::string& error) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    error = "cannot create machine directory " + dir_ + ": " + ec.message();
    return false;
  }
  // The machine directory holds the socket: only its owner may enter.
  if (chmod(dir_.c_str(), 0700) != 0) {
    error = "cannot protect machine directory " + dir_ + ": " + std::strerror(errno);
    return false;
  }
  for (const char* d : {"drive_c/WINDOWS/system32", "drive_c/WINDOWS/Temp", "drive_c/Program Files/KarstCam", "registry"}) {
    fs::create_directories(path(d), ec);
    if (ec) {
      error = "cannot create " + path(d) + ": " + ec.message();
      return false;
    }
  }
  return write_new(path("registry/HKEY_LOCAL_MACHINE.reg"), kDefaultMachineHive, error) &&
         write_new(path("registry/HKEY_CURRENT_USER.reg"), kDefaultUserHive, error) &&
         write_new(path("drive_c/Program Files/KarstCam/OEM.ini"), kDefaultOemIni, error);
}

bool Machine::load_settings(std::string& error) {
  settings = Settings{};
  settings.drives[2] = fs::absolute(path("drive_c")).string();
  std::string text = read_file(path("machine.ini"));
  char buf[4096];
  auto get = [&](const char* section, const char* key, const char* def) {
    rtl::profile_get_string(text, section, key, def, buf, sizeof buf);
    return std::string(buf);
  };
  auto num = [&](const char* key, uint32_t def) {
    std::string v = get("machine", key, "");
    return v.empty() ? def : static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 0));
  };
  settings.locale = num("locale", 1033);
  settings.ui_language = num("ui_language", 1033);
  settings.country_override = num("country_override", 0) != 0;
  settings.country = get("machine", "country", "");
  settings.manual_clock = get("machine", "clock", "real") == "manual";
  // "WIDTHxHEIGHT"; anything else keeps the default.
  unsigned sw = 0, sh = 0;
  if (std::sscanf(get("machine", "screen", "").c_str(), "%ux%u", &sw, &sh) == 2 && sw >= kMinScreenSide &&
      sh >= kMinScreenSide && sw <= kMaxScreenSide && sh <= kMaxScreenSide) {
    settings.screen_width = sw;
    settings.screen_height = sh;
  }
  for (int i = 0; i < 26; ++i) {
    char letter[2] = {static_cast<char>('A' + i), 0};
    std::string v = get("drives", letter, "");
    if (!v.empty()) settings.drives[i] = v;
  }
  if (!fs::exists(path("machine.ini"))) return save_settings(error);
  return true;
}

bool Machine::save_settings(std::string& error) const {
  std::ostringstream s;
  s << "; The machine's settings. deskd rewrites this file; desk changes it.\n"
    << "[machine]\n"
    << "locale=" << settings.locale << "\n"
    << "country_override=" << (settings.country_override ? 1 : 0) << "\n"
    << "country=\"" << settings.country << "\"\n"
    << "ui_language=" << settings.ui_language << "\n"
    << "clock=" << (settings.manual_clock ? "manual" : "real") << "\n"
    << "screen=" << settings.screen_width << "x" << settings.screen_height << "\n"
    << "[drives]\n";
  for (int i = 0; i < 26; ++i)
    if (!settings.drives[i].empty()) s << static_cast<char>('A' + i) << "=" << settings.drives[i] << "\n";
  return deskd::reg::save_atomic(path("machine.ini"), s.str(), error);
}

void Machine::install_manifest(const std::string& manifest,
                               std::vector<std::string>& problems) const {
  std::ifstream f(manifest);
  if (!f) return;
  rtl::DriveMap drives;
  drives.roots = settings.drives;
  std::string line;
  while (std::getline(f, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string host = line.substr(0, tab), win = line.substr(tab + 1);
    std::string err;
    auto full = rtl::full_path(win, "C:\\", err);
    auto target = full ? rtl::to_host(*full, drives, err) : std::nullopt;
    if (!target) {
      problems.push_back("cannot install " + win + ": " + err);
      continue;
    }
    std::error_code ec;
    fs::create_directories(fs::path(*target).parent_path(), ec);
    std::string tmp = *target + ".installing";
    fs::remove(tmp, ec);
    fs::create_symlink(host, tmp, ec);
    if (!ec) fs::rename(tmp, *target, ec);
    if (ec) problems.push_back("cannot install " + win + ": " + ec.message());
  }
}

}  // namespace deskd
