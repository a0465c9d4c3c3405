#pragma once
// INI files with GetPrivateProfileStringA semantics, as functions over the
// file's text, so kernel32 and the tests share one parser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// GetPrivateProfileStringA over `text` (the file's contents).
// - section == nullptr: the section names, each NUL-terminated, plus a final NUL.
// - key == nullptr: the key names of `section`, in the same list form.
// - otherwise the value of `key` in the first section named `section`, or the
//   default (`def`, nullptr meaning "", trailing blanks removed) when the
//   section or the key is missing.
// Section and key names compare case-insensitively; blanks around names and
// values are trimmed; one pair of matching quotes around a value is removed;
// lines starting with ';' are comments; the first matching section and key
// win. Lists name each section or key once, in its first spelling; a line
// without '=' is listed as a key but has no value (a lookup gives the default);
// lines before the first section belong to none. An empty list is "\0\0" and
// returns 0. A value is cut to size-1 characters plus NUL (returning size-1); a list
// that does not fit is cut and ended with two NULs (returning size-2).
// Returns the number of characters stored, not counting the final NUL.
// size == 0 writes nothing and returns 0.
uint32_t profile_get_string(std::string_view text, const char* section, const char* key,
                            const char* def, char* out, uint32_t size);

// WritePrivateProfileStringA over `text`: the new text of the file.
// - key == nullptr: the first section named `section` is removed whole.
// - value == nullptr: the key is removed from that section.
// - otherwise the key's first line in the section becomes "key=value"; a key
//   the section lacks is added after its last line; a missing section is
//   added at the end. New lines end in CRLF; every other line stays as it was.
// section == nullptr leaves the text as it is.
std::string profile_set_string(std::string_view text, const char* section, const char* key, const char* value);

// Reads a whole INI file from a host path. nullopt, with the reason in
// `error`, when it is missing, not a regular file or unreadable.
std::optional<std::string> profile_read_file(const std::string& host_path, std::string& error);

}  // namespace rtl
