#pragma once
// Windows path handling for the emulated machine: normalising Windows paths
// the way GetFullPathName does, and mapping them onto the host directories
// that back the drive letters.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// Host directory of each drive letter A..Z; an empty string means the drive
// is not mapped. C: is normally <machine>/drive_c.
struct DriveMap {
    std::array<std::string, 26> roots;
};

// Makes a full Windows path ("C:\dir\file") from an absolute, root-relative
// ("\dir"), drive-relative ("D:dir") or relative path. `cwd` is the current
// directory as a full path; it is only consulted when `path` needs it.
// '/' is accepted as a separator, "." and ".." are resolved (".." at the root
// stays there), repeated separators collapse, trailing dots and spaces of the
// last component are dropped, and the result has no trailing separator
// except for a drive root ("C:\"). The drive letter is upper-cased.
// UNC ("\\server\share"), device ("\\.\", "\\?\") and empty paths are refused:
// nullopt, with the reason in `error`.
std::optional<std::string> full_path(std::string_view path, std::string_view cwd,
                                     std::string& error);

// The host path of a Windows path. The path is normalised first (it must be a
// full path: "X:\..."). Each existing component is matched case-insensitively
// (ASCII) against the host directory: the exact name first, then the first
// case-insensitive match in byte order. Components that do not exist are kept
// as given, so the result can be used to create them. The result never lies
// outside the drive's root. An unmapped drive is refused.
std::optional<std::string> to_host(std::string_view full_win, const DriveMap& drives,
                                   std::string& error);

// The Windows path of an absolute host path lying under a drive root (the
// longest matching root wins), else nullopt. Host names that Windows cannot
// express (containing '\') also give nullopt.
std::optional<std::string> to_windows(std::string_view host_abs_path, const DriveMap& drives);

}  // namespace rtl
