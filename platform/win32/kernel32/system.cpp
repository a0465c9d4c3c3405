// The system's version (Windows XP Service Pack 3), the temporary folder and
// its files, and profile strings written back.
#define NOMINMAX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files.h"
#include "nt.h"
#include "profile.h"
#include "windows.h"

namespace {

// Shared by GetVersion and GetVersionExA; kServicePack also fills both the service-pack text and
// its number field.
constexpr DWORD kMajor = 5, kMinor = 1, kBuild = 2600;
constexpr WORD kServicePack = 3;

// A bare file name lives in the Windows folder, as for GetPrivateProfileStringA.
std::string profile_path(LPCSTR file) {
  // A null file means win.ini; a name with no backslash, slash or colon goes under the process's
  // Windows folder, so "app.ini" becomes windows_dir + "\app.ini", while "C:x.ini" or "sub\x.ini"
  // stay as given.
  std::string name = file ? file : "win.ini";
  if (name.find_first_of("\\/:") == std::string::npos) name = nt::process().windows_dir + "\\" + name;
  return name;
}

// Replaces the file with `text` whole, or leaves it as it was.
bool write_whole(const std::string& host, const std::string& text) {
  // The text goes to a sibling named host + ".~" + pid and is renamed over the host only when
  // complete, so a failed write leaves the old file untouched.
  std::string tmp = host + ".~" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : kernel32::from_errno(errno));
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    // Interrupted writes retry; a zero or failed write ends the loop, and the shortfall is judged
    // below.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A short write with errno 0 is reported as ENOSPC; a failing close counts too, but never hides
  // an earlier error.
  int err = done == text.size() ? 0 : (errno ? errno : ENOSPC);
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(tmp.c_str(), host.c_str()) != 0) err = errno;
  if (err) {
    // On any failure the temporary sibling is removed, so none is left behind.
    unlink(tmp.c_str());
    SetLastError(kernel32::from_errno(err));
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

// With the constants above: 5 | 1 << 8 | 2600 << 16 = 0x0A280105.
DWORD WINAPI GetVersion(void) {
  // Low word: major, then minor; high word: the build (bit 31 clear: NT).
  return kMajor | (kMinor << 8) | (kBuild << 16);
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  // Only the two structure sizes are accepted; the size also decides whether the extended fields
  // are written.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  // Clears only dwOSVersionInfoSize bytes, so a plain OSVERSIONINFOA is never written past; the
  // size field is then put back.
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = kMajor;
  info->dwMinorVersion = kMinor;
  info->dwBuildNumber = kBuild;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "Service Pack %u", kServicePack);
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    ex->wServicePackMajor = kServicePack;
    ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
    ex->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

DWORD WINAPI GetTempPathA(DWORD size, LPSTR buf) {
  // The machine has no user profile: the Windows folder's Temp, with its backslash.
  std::string path = nt::process().windows_dir + "\\Temp\\";
  // No buffer, or one too small, returns the length plus the terminator; success returns the
  // length without it, so a 16-character path needs size 17 and returns 16.
  if (!buf || size <= path.size()) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

UINT WINAPI GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!dir || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string base = dir;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  // Only the first three characters of the prefix are used; a null prefix adds none.
  base.append(prefix ? prefix : "", 0, 3);
  auto name_of = [&](unsigned n) {
    char hex[8];
    // The number is hex without leading zeros: 0x2A yields base + "2A.tmp".
    std::snprintf(hex, sizeof hex, "%X", n);
    return base + hex + ".tmp";
  };
  auto give = [&](const std::string& name, UINT n) -> UINT {
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return n;
  };
  // A number given is only formatted; the file is neither made nor checked.
  if (unique != 0) return give(name_of(unique & 0xFFFF), unique & 0xFFFF);
  // The search starts at the tick count's low 16 bits, or 1 when they are zero, and steps up,
  // wrapping from 0xFFFF to 1, so 0 is never tried and each of the 65535 numbers is tried at most
  // once.
  unsigned start = (GetTickCount() & 0xFFFF) ? (GetTickCount() & 0xFFFF) : 1;
  unsigned n = start;
  do {
    std::string name = name_of(n);
    // A name too long goes through give, which returns 0 with ERROR_FILENAME_EXCED_RANGE.
    if (name.size() >= MAX_PATH) return give(name, 0);
    auto host = nt::host_path(name);
    if (!host) {
      SetLastError(ERROR_DIRECTORY);
      return 0;
    }
    // O_EXCL makes the check and the creation one step: success both reserves the name and leaves
    // an empty file for the caller.
    int fd = open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return give(name, n);
    }
    // EEXIST moves to the next number; any other error ends the search, with a missing folder
    // reported as ERROR_DIRECTORY.
    if (errno != EEXIST) {
      SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : kernel32::from_errno(errno));
      return 0;
    }
    n = n == 0xFFFF ? 1 : n + 1;
  } while (n != start);
  // Every number from start around to start again was taken.
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  // All three absent: a flush, which has nothing to do.
  if (!section && !key && !value) return TRUE;
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto host = nt::host_path(profile_path(file));
  if (!host) return FALSE;
  std::string error, text;
  // A file that cannot be read is treated as empty, so the first write creates it.
  if (auto old = rtl::profile_read_file(*host, error)) text = std::move(*old);
  std::string changed = rtl::profile_set_string(text, section, key, value);
  // Unchanged text skips the write, leaving the file as it is.
  if (changed == text) return TRUE;
  return write_whole(*host, changed) ? TRUE : FALSE;
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR buf, DWORD size, LPCSTR file) {
  // Delegates with section, key and default all null; what the buffer receives is decided there.
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, size, file);
}

}  // extern "C"
