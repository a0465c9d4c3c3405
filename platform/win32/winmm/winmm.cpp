// PlaySoundA: the machine has no loudspeaker, so a sound is resolved as
// Windows resolves it and the outcome is recorded by the session server.
#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "nt.h"

namespace {

// A sound alias names a file under the current user's sound scheme.
std::string alias_file(const std::string& name) {
  std::string key = "AppEvents\\Schemes\\Apps\\.Default\\" + name + "\\.Current";
  HKEY hkey = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS) return {};
  char path[MAX_PATH] = "";
  DWORD type = 0, size = sizeof(path) - 1;
  LONG status = RegQueryValueExA(hkey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(hkey);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  path[size < sizeof(path) ? size : sizeof(path) - 1] = 0;
  return path;
}

bool is_file(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file name is looked for as given, then in the Windows folder's Media.
std::string sound_file(const std::string& name) {
  if (is_file(name)) {
    auto full = nt::full_path(name);
    return full ? *full : name;
  }
  std::string media = nt::process().windows_dir + "\\Media\\" + name;
  return is_file(media) ? media : std::string{};
}

}  // namespace

BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE, DWORD fdwSound) {
  // Stopping the sound that plays: nothing plays for long here.
  if (pszSound == nullptr) return TRUE;
  if (fdwSound & (SND_MEMORY | SND_RESOURCE)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::string name = pszSound;
  std::string how, path;
  if (!(fdwSound & SND_FILENAME)) {
    path = alias_file(name);
    if (!path.empty()) how = "alias";
  }
  if (how.empty() && !(fdwSound & SND_ALIAS)) {
    path = sound_file(name);
    if (!path.empty()) how = "file";
  }
  if (how.empty()) {
    if (fdwSound & SND_NODEFAULT) return FALSE;
    how = "default";
    path = alias_file(".Default");
  }
  nt::post<proto::Req::sound_played>({name, how, path});
  return TRUE;
}
