/*
 * Converts registry keys to and from .reg text, and reads and writes the hive files that hold that
 * text. Export walks a key depth-first and writes each value as quoted text, a dword or hex bytes,
 * choosing the form that reads back as the same bytes. Import runs Importer over the text line by
 * line; it decodes a UTF-16 file into the machine's code page first and tracks the current key
 * through section lines. import_text rehearses on an empty Registry and touches the real one only
 * when the rehearsal finds no error. load_hive imports a hive file and moves a damaged one aside,
 * while save_hive exports a hive and replaces its file through a synced temporary file and a
 * rename.
 */
#include "regfile.h"

#include "codepages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deskd::reg {

namespace {

// Accepted on import as an alternative header; export always writes kRegHeader.
constexpr std::string_view kRegedit4Header = "REGEDIT4";
// Measured from line_start; a wrap happens after a comma once the line reaches 77 characters, so
// the trailing backslash lands at column 78 at most.
constexpr size_t kWrapColumn = 77;  // regedit keeps hex lines within 80 columns

// ---- export ---------------------------------------------------------------

void append_escaped(std::string& out, std::string_view s) {
    // Only backslash and quote are escaped, which is why writable_as_text refuses text holding
    // NUL, CR or LF: nothing could carry them inside quotes.
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
}

// Rejects truncated sequences, bad continuation bytes, overlong forms, surrogates and code points
// above 0x10FFFF; for example C0 80 decodes to 0 with length 2, below the minimum 0x80, so it
// fails.
bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (size_t j = 1; j < len; ++j) {
            auto d = static_cast<unsigned char>(s[i + j]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Indexed by sequence length, the smallest code point that needs that many bytes.
        static constexpr uint32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// REG_SZ goes out as "text" only if that reads back as the very same bytes:
// one terminating NUL, nothing that breaks a line, valid UTF-8.
bool writable_as_text(const Value& v) {
    // Exactly one trailing NUL is required because import of "text" appends exactly one; data
    // "ab\0\0" leaves "ab\0", which holds a NUL and so goes out as hex.
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
    std::string_view s(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1);
    if (s.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
    return valid_utf8(s);
}

void append_value(std::string& out, const Value& v) {
    // Marks where this value's line starts so the hex wrap can measure its width.
    size_t line_start = out.size();
    // An empty name is the default value, written as @; import maps @ back to an empty name.
    if (v.name.empty()) {
        out += '@';
    } else {
        out += '"';
        append_escaped(out, v.name);
        out += '"';
    }
    out += '=';
    if (writable_as_text(v)) {
        out += '"';
        append_escaped(out, std::string_view(reinterpret_cast<const char*>(v.data.data()),
                                             v.data.size() - 1));
        out += "\"\n";
        return;
    }
    char buf[32];
    // Only a 4-byte REG_DWORD uses dword:; any other size falls through to hex(4). Bytes 78 56 34
    // 12 become dword:12345678.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t d = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
                     uint32_t(v.data[3]) << 24;
        std::snprintf(buf, sizeof buf, "dword:%08x\n", d);
        out += buf;
        return;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        // The type goes out in lowercase hex, so type 7 gives hex(7); import reads N back as hex
        // through parse_u32_hex.
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf;
    }
    static constexpr char digits[] = "0123456789abcdef";
    // Empty data gives a bare "hex:" line, which parse_hex_bytes reads back as empty data.
    for (size_t i = 0; i < v.data.size(); ++i) {
        out += digits[v.data[i] >> 4];
        out += digits[v.data[i] & 15];
        if (i + 1 == v.data.size()) break;
        out += ',';
        // The wrap comes right after a comma, so each continued line ends "xx,\" and joining the
        // trimmed lines on import rebuilds the list.
        if (out.size() - line_start >= kWrapColumn) {
            out += "\\\n  ";
            // Set two characters back so the two-space indent counts toward the new line's width.
            line_start = out.size() - 2;
        }
    }
    out += '\n';
}

// `path` is the key's full name; it is extended for each subkey and restored,
// so a deep tree of long names costs one path, not one per level.
void export_key(const Registry& registry, const KeyPtr& key, std::string& path, std::string& out) {
    // Each section lists the key's values and a blank line, then its subkeys recursively in
    // enumeration order.
    out += '[';
    out += path;
    out += "]\n";
    Value v;
    for (uint32_t i = 0; registry.enum_value(key, i, v) == ERROR_SUCCESS; ++i) append_value(out, v);
    out += '\n';
    std::string name;
    for (uint32_t i = 0; registry.enum_key(key, i, name) == ERROR_SUCCESS; ++i) {
        KeyPtr sub;
        // A subkey that cannot be opened is left out without failing the export.
        if (registry.open(key, name, sub) != ERROR_SUCCESS) continue;
        size_t len = path.size();
        path += '\\';
        path += name;
        export_key(registry, sub, path, out);
        // Restores the parent's path before the next sibling is appended.
        path.resize(len);
    }
}

// ---- import ---------------------------------------------------------------

constexpr std::string_view kUtf16Bom = "\xFF\xFE";

// UTF-16LE to UTF-8; false for an odd length or a broken surrogate pair.
bool utf16_to_utf8(std::string_view in, std::string& out) {
    out.clear();
    if (in.size() % 2) return false;
    if (in.empty()) return true;
    iconv_t cd = ::iconv_open("UTF-8", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buf(in.size() * 2 + 16, '\0');  // at most 3 bytes per 2 (4 per 4)
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = buf.data();
    size_t dst_left = buf.size();
    // One call converts the whole input; a lone surrogate or a cut-short unit makes it return -1
    // or leave input unread, and both count as failure.
    size_t rc = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    ::iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || src_left != 0) return false;
    buf.resize(buf.size() - dst_left);
    out = std::move(buf);
    return true;
}

// A trailing CR is trimmed too, so files with CRLF line ends parse once split on '\n'.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Only `s` is folded to lowercase, so `prefix` must be given in lowercase.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to 8 hex digits.
bool parse_u32_hex(std::string_view s, uint32_t& out) {
    // At most 8 digits, so the shifts never overflow 32 bits; an empty string is refused.
    if (s.empty() || s.size() > 8) return false;
    out = 0;
    for (char c : s) {
        int d = hex_digit(c);
        if (d < 0) return false;
        out = out << 4 | uint32_t(d);
    }
    return true;
}

// A short, printable excerpt of a bad line for an error message.
std::string excerpt(std::string_view s) {
    constexpr size_t kMax = 40;
    std::string out;
    // Control characters become '?' so the excerpt stays on one line of an error message.
    for (char c : s.substr(0, kMax)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    if (s.size() > kMax) out += "...";
    return out;
}

std::string win32_error_text(uint32_t e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_PARAMETER: return "invalid name or data (too long or bad characters)";
    case ERROR_BAD_PATHNAME: return "bad key path";
    case ERROR_KEY_DELETED: return "key deleted";
    default: return "error " + std::to_string(e);
    }
}

// Reads a "..." string with \\ and \" escapes starting at s[0] == '"'.
// On success `s` is left just after the closing quote.
bool parse_quoted(std::string_view& s, std::string& out, std::string& error) {
    // For example "a\\b" gives a\b; any other character after a backslash is an error rather than
    // kept as is.
    out.clear();
    size_t i = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                out += s[i + 1];
                i += 2;
                continue;
            }
            error = "bad escape in string (write a backslash as \\\\)";
            return false;
        }
        out += c;
        ++i;
    }
    error = "missing closing quote";
    return false;
}

// Each comma-separated token must be exactly two hex digits with optional blanks around it: "01,
// 0a,ff" gives 01 0a ff, and a trailing comma leaves an empty token and the "missing hex byte"
// error.
bool parse_hex_bytes(std::string_view body, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    body = trim(body);
    if (body.empty()) return true;
    out.reserve(body.size() / 3 + 1);
    while (true) {
        size_t comma = body.find(',');
        std::string_view tok = trim(body.substr(0, comma));
        int hi = tok.size() == 2 ? hex_digit(tok[0]) : -1;
        int lo = tok.size() == 2 ? hex_digit(tok[1]) : -1;
        if (hi < 0 || lo < 0) {
            error = tok.empty() ? "missing hex byte (data cut short?)"
                                : "bad hex byte \"" + excerpt(tok) + "\"";
            return false;
        }
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
        if (comma == std::string_view::npos) return true;
        body.remove_prefix(comma + 1);
    }
}

// Parses one .reg text into a Registry in a single pass, collecting errors rather than stopping at
// the first one; lines_ holds views into the caller's text or into decoded_, so both must outlive
// run.
class Importer {
public:
    Importer(Registry& registry, std::optional<Root> hive, uint32_t code_page)
        : reg_(registry), hive_(hive), code_page_(code_page) {}

    // A missing header is reported but parsing goes on, so the remaining errors are found in the
    // same pass.
    std::vector<ImportError> run(std::string_view text) {
        // What Windows' registry editor writes by default: UTF-16LE with a
        // byte-order mark. Its text becomes the machine's code page, in
        // which programs set and read values, and so does the string data
        // it writes as hex(1), hex(2) and hex(7).
        if (text.substr(0, 2) == kUtf16Bom) {
            if (!utf16_to_utf8(text.substr(2), decoded_)) {
                error(0, "the file starts as UTF-16 but is not valid UTF-16 text");
                return std::move(errors_);
            }
            // Any line that does not fit the code page ends the import before parsing, with every
            // such line listed.
            if (!narrow_lines()) return std::move(errors_);
            text = decoded_;
            wide_ = true;
        }
        // A UTF-8 byte-order mark is dropped.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        while (!text.empty()) {
            size_t nl = text.find('\n');
            // A final line without '\n' is still kept, and text ending in '\n' adds no empty last
            // line.
            lines_.push_back(text.substr(0, nl));
            if (nl == std::string_view::npos) break;
            text.remove_prefix(nl + 1);
        }
        size_t i = 0;
        while (i < lines_.size() && trim(lines_[i]).empty()) ++i;
        if (i < lines_.size() &&
            (trim(lines_[i]) == kRegHeader || trim(lines_[i]) == kRegedit4Header)) {
            ++i;
        } else {
            error(i < lines_.size() ? i + 1 : 0,
                  "missing header \"" + std::string(kRegHeader) + "\"");
        }
        // line() may advance i past continuation lines of a hex value.
        for (; i < lines_.size(); ++i) line(i);
        // This summary entry is added beyond the cap, so the list holds at most kMaxImportErrors +
        // 1 entries.
        if (dropped_ > 0)
            errors_.push_back({0, std::to_string(dropped_) + " more errors not listed"});
        return std::move(errors_);
    }

private:
    // None before any key line; Open while key_ is the target; Failed after a key line that was
    // already reported; Deleted after a [-key] line.
    enum class Section { None, Open, Failed, Deleted };

    // The decoded text, line by line, in the code page; a line that cannot
    // be is an error.
    bool narrow_lines() {
        std::string out;
        size_t start = 0;
        // Runs while start <= size, so a last line ending without '\n' is converted too; a line
        // that fails adds nothing, yet its newline is still written, so line numbers stay aligned
        // with the later parse.
        for (size_t line = 1; start <= decoded_.size(); ++line) {
            size_t end = std::min(decoded_.find('\n', start), decoded_.size());
            auto narrow = rtl::utf8_to_code_page(std::string_view(decoded_).substr(start, end - start), code_page_);
            if (!narrow)
                error(line, "has characters that the machine's code page " + std::to_string(code_page_) +
                                " cannot hold");
            else
                out += *narrow;
            if (end < decoded_.size()) out += '\n';
            start = end + 1;
        }
        decoded_ = std::move(out);
        // errors_ is empty on entry, so this is true only when every line converted.
        return errors_.empty();
    }

    void error(size_t line, std::string message) {
        if (errors_.size() < kMaxImportErrors)
            errors_.push_back({line, std::move(message)});
        else
            ++dropped_;
    }

    // Reported line numbers are 1-based, i + 1.
    void line(size_t& i) {
        std::string_view s = trim(lines_[i]);
        if (s.empty() || s.front() == ';') return;
        if (s.front() == '[') {
            section(i + 1, s);
        } else if (s.front() == '"' || s.front() == '@') {
            value(i, s);
        } else {
            error(i + 1, "unrecognised line \"" + excerpt(s) + "\"");
        }
    }

    // Any early return leaves key_ empty and the state Failed, so the values that follow are
    // dropped without an error of their own.
    void section(size_t lineno, std::string_view s) {
        // Until this section is known good, values below it go nowhere.
        key_.reset();
        state_ = Section::Failed;
        if (s.back() != ']' || s.size() < 2) {
            error(lineno, "key line without closing ']'");
            return;
        }
        std::string_view path = s.substr(1, s.size() - 2);
        // A leading '-' turns the section into a deletion of the key and its whole subtree.
        bool remove = !path.empty() && path.front() == '-';
        if (remove) path.remove_prefix(1);
        Root root;
        std::string_view rest;
        if (!split_root(path, root, rest)) {
            error(lineno, "unknown root key in \"" + excerpt(path) + "\"");
            return;
        }
        if (hive_) {
            // A key under ClassesRoot counts as belonging to LocalMachine, so it is accepted only
            // when importing that hive.
            Root owner = root == Root::ClassesRoot ? Root::LocalMachine : root;
            if (owner != *hive_) {
                error(lineno, "key \"" + excerpt(path) + "\" does not belong in " +
                                  std::string(root_name(*hive_)));
                return;
            }
        }
        if (remove) {
            uint32_t e = reg_.delete_tree(reg_.root(root), rest);
            // Deleting a key that does not exist is not an error.
            if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND)
                error(lineno, "cannot delete key \"" + excerpt(path) + "\": " + win32_error_text(e));
            // Deleted even after a failed deletion, so values under it are reported as being under
            // a deleted key.
            state_ = Section::Deleted;
            return;
        }
        // Opens the key or creates it; key_ stays the target of the value lines until the next
        // section.
        uint32_t e = reg_.create(reg_.root(root), rest, key_);
        if (e != ERROR_SUCCESS) {
            error(lineno, "cannot create key \"" + excerpt(path) + "\": " + win32_error_text(e));
            key_.reset();
            return;
        }
        state_ = Section::Open;
    }

    // Parses one value line (and its continuation lines, advancing i) and
    // applies it to the current key.
    void value(size_t& i, std::string_view s) {
        // The data is parsed and checked before the section state, so its syntax errors are
        // reported under any key, and hex continuation lines are consumed either way.
        size_t lineno = i + 1;
        std::string name, err;
        if (s.front() == '@') {
            s.remove_prefix(1);
        } else if (!parse_quoted(s, name, err)) {
            error(lineno, "value name: " + err);
            return;
        }
        s = trim(s);
        if (s.empty() || s.front() != '=') {
            error(lineno, "expected '=' after the value name");
            return;
        }
        s = trim(s.substr(1));

        uint32_t type = REG_NONE;
        std::vector<uint8_t> data;
        bool remove = false;
        // "name"=- deletes the value.
        if (s == "-") {
            remove = true;
        } else if (!s.empty() && s.front() == '"') {
            std::string text;
            if (!parse_quoted(s, text, err)) {
                error(lineno, "string data: " + err);
                return;
            }
            // Anything after the closing quote other than blanks, a ';' comment included, is
            // rejected.
            if (!trim(s).empty()) {
                error(lineno, "unexpected text after the string \"" + excerpt(s) + "\"");
                return;
            }
            type = REG_SZ;
            data.assign(text.begin(), text.end());
            data.push_back(0);
        } else if (starts_with_nocase(s, "dword:")) {
            uint32_t d;
            if (!parse_u32_hex(s.substr(6), d)) {
                error(lineno, "bad dword \"" + excerpt(s.substr(6)) + "\" (1 to 8 hex digits)");
                return;
            }
            type = REG_DWORD;
            data = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
        } else if (starts_with_nocase(s, "hex")) {
            if (!hex_value(i, s.substr(3), type, data)) return;
            // In a UTF-16 file the string types' hex bytes are UTF-16LE text; they go to UTF-8 and
            // then to the code page, as the file's text did. An odd byte count fails.
            if (wide_ && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
                std::string narrow;
                if (!utf16_to_utf8(std::string_view(reinterpret_cast<const char*>(data.data()),
                                                    data.size()),
                                   narrow)) {
                    error(lineno, "hex(" + std::to_string(type) + ") data is not UTF-16 text");
                    return;
                }
                auto bytes = rtl::utf8_to_code_page(narrow, code_page_);
                if (!bytes) {
                    error(lineno, "hex(" + std::to_string(type) + ") data has characters that the machine's "
                                  "code page " + std::to_string(code_page_) + " cannot hold");
                    return;
                }
                data.assign(bytes->begin(), bytes->end());
            }
        } else {
            error(lineno, "unrecognised value data \"" + excerpt(s) + "\"");
            return;
        }

        if (state_ != Section::Open) {
            if (state_ == Section::None)
                error(lineno, "value before any [key] line");
            else if (state_ == Section::Deleted)
                error(lineno, "value under a deleted [-key]");
            return;  // Failed: the key line was already reported
        }
        uint32_t e = remove ? reg_.delete_value(key_, name)
                            : reg_.set_value(key_, name, type, data);
        // Deleting a value that does not exist is not an error.
        if (e != ERROR_SUCCESS && !(remove && e == ERROR_FILE_NOT_FOUND))
            error(lineno, std::string(remove ? "cannot delete" : "cannot set") + " value \"" +
                              excerpt(name) + "\": " + win32_error_text(e));
    }

    // s is what follows "hex": "(N):..." or ":...". Lines ending in a
    // backslash continue on the next line.
    bool hex_value(size_t& i, std::string_view s, uint32_t& type, std::vector<uint8_t>& data) {
        size_t lineno = i + 1;
        // A plain "hex:" is REG_BINARY; "hex(N)" replaces the type with N read as hex.
        type = REG_BINARY;
        if (!s.empty() && s.front() == '(') {
            size_t close = s.find(')');
            if (close == std::string_view::npos || !parse_u32_hex(s.substr(1, close - 1), type)) {
                error(lineno, "bad type in hex(N)");
                // Consumes the continuation lines too, so they are not reported as unrecognised
                // lines of their own.
                skip_continuation(i, s);
                return false;
            }
            s.remove_prefix(close + 1);
        }
        if (s.empty() || s.front() != ':') {
            error(lineno, "expected ':' after hex");
            skip_continuation(i, s);
            return false;
        }
        s.remove_prefix(1);
        std::string body(trim(s));
        // Joins continued lines: "01,02,\" followed by "03" gives "01,02,03"; a continued line may
        // end in a backslash again.
        while (!body.empty() && body.back() == '\\') {
            body.pop_back();
            std::string_view next = i + 1 < lines_.size() ? trim(lines_[i + 1]) : std::string_view();
            // i is not advanced here, so the line that looks like a key, value or comment is then
            // parsed in its own right.
            if (i + 1 >= lines_.size() || next.empty() || next.front() == '[' ||
                next.front() == '"' || next.front() == '@' || next.front() == ';') {
                error(lineno, "hex data cut short (continuation line missing)");
                return false;
            }
            ++i;
            body += next;
        }
        std::string err;
        if (!parse_hex_bytes(body, data, err)) {
            error(lineno, err);
            return false;
        }
        return true;
    }

    // After a bad hex header, its continuation lines are not separate lines.
    void skip_continuation(size_t& i, std::string_view s) {
        // Stops without consuming a line that begins a key or value, so that line is parsed
        // normally.
        s = trim(s);
        while (!s.empty() && s.back() == '\\' && i + 1 < lines_.size()) {
            std::string_view next = trim(lines_[i + 1]);
            if (next.empty() || next.front() == '[' || next.front() == '"' || next.front() == '@')
                return;
            ++i;
            s = next;
        }
    }

    Registry& reg_;
    std::optional<Root> hive_;
    uint32_t code_page_;
    std::string decoded_;  // the text of a UTF-16 file
    bool wide_ = false;
    std::vector<std::string_view> lines_;
    std::vector<ImportError> errors_;
    size_t dropped_ = 0;
    KeyPtr key_;
    Section state_ = Section::None;
};

// ---- files ----------------------------------------------------------------

std::string errno_text(int e) { return std::strerror(e); }

// The leading dot hides the temporary files; remove_stale_temps deletes files that begin with this
// same prefix.
std::string temp_prefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".tmp-";
}

// Loops over partial writes and retries after EINTR; on failure errno is left for the caller to
// report.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void sync_dir(const std::filesystem::path& dir) {
    // An empty directory part means the current directory.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the rename itself already happened
    ::close(fd);
}

// Renames without replacing an existing file.
bool rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to, int& err) {
    // RENAME_NOREPLACE makes the call fail with EEXIST when the target exists; EINVAL or ENOSYS
    // send it to the check-then-rename path.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    err = errno;
    if (err != EINVAL && err != ENOSYS) return false;
    // The file system cannot do it atomically; one server per machine makes
    // the check-then-rename race harmless.
    struct stat st;
    // lstat, so a dangling symlink at the target still counts as taken.
    if (::lstat(to.c_str(), &st) == 0) {
        err = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    err = errno;
    return false;
}

// Names the copy path.damaged-<stamp>, then <stamp>-2 up to <stamp>-1000, trying the next name
// only while the last one already exists.
bool move_aside(const std::filesystem::path& path, std::filesystem::path& moved_to,
                std::string& error) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path.string() + ".damaged-" + stamp;
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
        int err = 0;
        if (rename_noreplace(path, candidate, err)) {
            moved_to = candidate;
            return true;
        }
        if (err != EEXIST) {
            error = "cannot move the damaged file aside: " + errno_text(err);
            return false;
        }
    }
    error = "cannot move the damaged file aside: too many damaged copies";
    return false;
}

// Appends to `text` rather than replacing it; EINTR retries the read.
bool read_file(const std::filesystem::path& path, std::string& text, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path.string() + ": " + errno_text(errno);
        return false;
    }
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot read " + path.string() + ": " + errno_text(errno);
            ::close(fd);
            return false;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Deletes temporary files left by a save that stopped before its rename; every error is ignored
// and ends the directory walk.
void remove_stale_temps(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
    std::string prefix = temp_prefix(path);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

}  // namespace

// Returns ERROR_FILE_NOT_FOUND for an unknown root, otherwise the open's error code.
uint32_t export_text(const Registry& registry, std::string_view full_path, std::string& out) {
    Root root;
    std::string_view rest;
    if (!split_root(full_path, root, rest)) return ERROR_FILE_NOT_FOUND;
    KeyPtr key;
    if (uint32_t e = registry.open(registry.root(root), rest, key)) return e;
    // Name sections after the root the caller chose, with the keys' own spelling.
    std::string path = registry.path_of(key);
    if (root == Root::ClassesRoot) {
        std::string classes = registry.path_of(registry.root(Root::ClassesRoot));
        // Swaps the classes root's stored location for its own root name and keeps the rest of the
        // path.
        path = std::string(root_name(root)) + path.substr(classes.size());
    }
    out.clear();
    out += kRegHeader;
    out += "\n\n";
    export_key(registry, key, path, out);
    return ERROR_SUCCESS;
}

std::vector<ImportError> import_text(std::string_view text, Registry& registry,
                                     std::optional<Root> hive, uint32_t code_page) {
    // A rehearsal on an empty registry finds every problem: what can fail
    // depends on the text and on the keys every registry has, never on what
    // else a registry holds.
    {
        Registry rehearsal;
        auto errors = Importer(rehearsal, hive, code_page).run(text);
        if (!errors.empty()) return errors;
    }
    // The real import still returns its own errors, if any.
    return Importer(registry, hive, code_page).run(text);
}

bool save_atomic(const std::filesystem::path& path, std::string_view text, std::string& error) {
    // The process id and this counter make each temporary name distinct; O_EXCL refuses to reuse
    // one that exists.
    static unsigned counter = 0;
    std::filesystem::path dir = path.parent_path();
    std::filesystem::path tmp =
        dir / (temp_prefix(path) + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + tmp.string() + ": " + errno_text(errno);
        return false;
    }
    // `err` is taken as an argument, so the close and unlink here cannot change the errno being
    // reported.
    auto fail = [&](const std::string& what, int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        error = what + " " + path.string() + ": " + errno_text(err);
        return false;
    };
    if (!write_all(fd, text)) return fail("cannot write", errno);
    // The data is synced before the rename, so after a crash the name points to the complete old
    // file or the complete new one.
    if (::fsync(fd) != 0) return fail("cannot sync", errno);
    int rc = ::close(fd);
    // Marked closed so fail() does not close it a second time.
    fd = -1;
    if (rc != 0) return fail("cannot write", errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace", errno);
    // Syncs the directory so the rename itself survives a crash.
    sync_dir(dir);
    return true;
}

LoadResult load_hive(const std::filesystem::path& path, Registry& registry, Root hive) {
    LoadResult result;
    remove_stale_temps(path);
    struct stat st;
    // Missing only when lstat reports ENOENT; any other lstat failure goes on to the read, which
    // reports it.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        result.status = LoadResult::Status::Missing;
        return result;
    }
    std::string text;
    std::string read_error;
    if (!read_file(path, text, read_error)) result.errors.push_back({0, read_error});
    // A damaged hive gives everything that can be read.
    if (result.errors.empty()) result.errors = Importer(registry, hive, kUtf8CodePage).run(text);
    if (result.errors.empty()) {
        result.status = LoadResult::Status::Loaded;
        registry.set_dirty(hive, false);
        return result;
    }
    result.status = LoadResult::Status::Damaged;
    std::string err;
    // The hive is marked dirty only once the damaged file is moved aside and its path is free for
    // a new save; if moving fails, the hive is marked clean and the failure is added to errors.
    if (move_aside(path, result.moved_to, err)) {
        registry.set_dirty(hive, true);
    } else {
        result.errors.push_back({0, err});
        registry.set_dirty(hive, false);
    }
    return result;
}

bool save_hive(const std::filesystem::path& path, Registry& registry, Root hive,
               std::string& error) {
    std::string text;
    // The hive is exported by its root name as the full path; a nonzero code is a failure.
    if (uint32_t e = export_text(registry, root_name(hive), text)) {
        error = "cannot export " + std::string(root_name(hive)) + ": error " + std::to_string(e);
        return false;
    }
    if (!save_atomic(path, text, error)) return false;
    // Cleared only after the file has been replaced and synced.
    registry.set_dirty(hive, false);
    return true;
}

}  // namespace deskd::reg
