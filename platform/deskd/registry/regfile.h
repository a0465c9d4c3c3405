#pragma once
// The .reg text format ("Windows Registry Editor Version 5.00"), in which
// the hives are stored and which desk imports and exports. Files are UTF-8
// with LF line ends; CRLF and a UTF-8 byte-order mark are accepted, and so are
// the UTF-16LE files with a byte-order mark that Windows' registry editor
// writes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry.h"

namespace deskd::reg {

inline constexpr std::string_view kRegHeader = "Windows Registry Editor Version 5.00";

struct ImportError {
    size_t line = 0;  // 1-based; 0 for a problem with the file as a whole
    std::string message;
};

// At most this many errors are listed; one more entry then says how many
// were left out.
inline constexpr size_t kMaxImportErrors = 100;

// Writes the key named by `full_path` ("HKEY_LOCAL_MACHINE\SOFTWARE\X",
// or just a root) and everything below it as a complete .reg file.
// Subkeys are written in enumeration order and values in insertion order,
// so a saved hive diffs well and reads back identically.
uint32_t export_text(const Registry& registry, std::string_view full_path, std::string& out);

// Applies a .reg file whole or not at all: [key] creates, [-key] deletes a
// whole tree, "name"=- deletes a value. The whole file is checked first and
// every problem is returned with its line number; then nothing was changed.
// An empty result means all of it was applied. With `hive` set, sections
// outside that hive are refused (HKEY_CLASSES_ROOT belongs to
// HKEY_LOCAL_MACHINE). The text of a UTF-16 file becomes `code_page`, the
// machine's ANSI code page; other files are taken byte for byte.
inline constexpr uint32_t kUtf8CodePage = 65001;
std::vector<ImportError> import_text(std::string_view text, Registry& registry,
                                     std::optional<Root> hive = std::nullopt,
                                     uint32_t code_page = kUtf8CodePage);

// Replaces `path` with `text` so that a crash at any moment leaves either
// the old or the new file: writes a temporary file in the same directory,
// syncs it and renames it over the target. On failure the target is
// untouched, no temporary file is left and `error` says why.
[[nodiscard]] bool save_atomic(const std::filesystem::path& path, std::string_view text,
                               std::string& error);

struct LoadResult {
    enum class Status {
        Loaded,   // read completely
        Missing,  // no file: nothing changed, the caller sets up defaults
        Damaged,  // partly read; see errors and moved_to
    };
    Status status = Status::Missing;
    std::vector<ImportError> errors;
    // Where the damaged file was moved. Empty if it could not be moved: then
    // it is still at its path and the hive is left clean, so it is not
    // rewritten until something in it changes.
    std::filesystem::path moved_to;
};

// Reads a hive file into `registry` (on top of what the hive holds, which
// at start-up is nothing). Everything readable is kept; a damaged file is
// renamed to "<path>.damaged-YYYYmmdd-HHMMSS" and the hive marked dirty so
// the next save writes a sound file. Temporary files left by an interrupted
// save_atomic are removed.
LoadResult load_hive(const std::filesystem::path& path, Registry& registry, Root hive);

// Exports a hive and saves it with save_atomic; clears the dirty flag on
// success.
[[nodiscard]] bool save_hive(const std::filesystem::path& path, Registry& registry, Root hive,
                             std::string& error);

}  // namespace deskd::reg
