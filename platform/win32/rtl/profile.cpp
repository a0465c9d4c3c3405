/*
 * Reads and edits INI text held in memory. parse splits the text into sections and their entries,
 * kept as views into that text. profile_get_string looks up a value or a name list in that parse
 * and writes it into the caller's buffer through copy_value or copy_list. profile_set_string does
 * not use parse: it splits the text into raw lines with their endings and rebuilds the text around
 * the one section or key that changes, so untouched lines keep their exact bytes. No state is kept
 * between calls; each lookup parses the whole text again.
 */
#include "profile.h"

#include "ascii.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace rtl {
namespace {

// Only space and tab count as blanks; a trailing '\r' is stripped separately where lines are
// split.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// key and value are views into the text given to parse, so an Entry is usable only while that text
// lives.
struct Entry {
    std::string_view key;
    std::string_view value;
    bool has_value;  // a line without '=' names a key but gives it no value
};

struct Section {
    std::string_view name;
    std::vector<Entry> entries;
};

// Each line is cut at '\n', loses a trailing '\r' and its outer blanks, and is then a comment, a
// header, a bare key or key=value; for "  Name = 'x y' " the entry is key "Name" with value "x y".
// Duplicate sections and keys are all kept in file order, and lookups take the first.
std::vector<Section> parse(std::string_view text) {
    std::vector<Section> sections;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 BOM
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        // On the last line pos ends up past text.size(), which ends the loop.
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        // ';' starts a comment only at the start of a trimmed line; a ';' after a value stays part
        // of the value.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // The name runs to the first ']', and anything after it is dropped; a header with no
            // ']' takes the rest of the line, so "[abc" names "abc".
            std::string_view name = line.substr(1, close == std::string_view::npos
                                                       ? std::string_view::npos
                                                       : close - 1);
            sections.push_back({trim(name), {}});
            continue;
        }
        if (sections.empty()) continue;  // keys before any section belong to none
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            sections.back().entries.push_back({line, {}, false});
            continue;
        }
        std::string_view value = trim(line.substr(eq + 1));
        // Only a matching pair is removed: "'a" stays as it is, and "''" becomes an empty value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // The line is split at its first '=', so a value may itself contain '='.
        sections.back().entries.push_back({trim(line.substr(0, eq)), value, true});
    }
    return sections;
}

// size is at least 1 here, because profile_get_string returns early on 0. Example: "hello" with
// size 4 stores "hel" and returns 3; with size 6 all five characters fit and 5 is returned.
uint32_t copy_value(std::string_view v, char* out, uint32_t size) {
    uint32_t n = v.size() < size ? uint32_t(v.size()) : size - 1;
    std::memcpy(out, v.data(), n);
    out[n] = '\0';
    return n;
}

// Example: names "ab" and "c" need 6 bytes. With size 6 the result is "ab\0c\0\0" and 5 is
// returned; with size 5 the cut path keeps "ab" followed by NULs and returns 3.
uint32_t copy_list(const std::vector<std::string_view>& names, char* out, uint32_t size) {
    size_t need = 1;  // the list's final NUL
    for (auto n : names) need += n.size() + 1;
    if (need <= size) {
        char* p = out;
        for (auto n : names) {
            std::memcpy(p, n.data(), n.size());
            p += n.size();
            *p++ = '\0';
        }
        *p = '\0';
        // An empty list still reads as an empty double-NUL list where it fits.
        if (names.empty() && size >= 2) out[1] = '\0';
        return uint32_t(need - 1);
    }
    // Cut: fill what fits and end with two NULs.
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    // Names are copied in order until at reaches size; then the last two bytes are forced to NUL,
    // which may overwrite part of a name that was copied only partly.
    size_t at = 0;
    for (auto n : names) {
        for (char c : n) {
            if (at >= size) break;
            out[at++] = c;
        }
        if (at >= size) break;
        out[at++] = '\0';
    }
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

// A name that differs from an earlier one only in case is dropped, so the list keeps the first
// spelling.
void add_unique(std::vector<std::string_view>& names, std::string_view n) {
    for (auto m : names)
        if (iequals(m, n)) return;
    names.push_back(n);
}

}  // namespace

uint32_t profile_get_string(std::string_view text, const char* section, const char* key,
                            const char* def, char* out, uint32_t size) {
    if (size == 0 || out == nullptr) return 0;
    std::vector<Section> sections = parse(text);

    if (section == nullptr) {
        std::vector<std::string_view> names;
        for (const Section& s : sections) add_unique(names, s.name);
        return copy_list(names, out, size);
    }

    const Section* found = nullptr;
    for (const Section& s : sections) {
        if (iequals(s.name, section)) {
            found = &s;
            break;
        }
    }

    if (key == nullptr) {
        std::vector<std::string_view> names;
        if (found)
            for (const Entry& e : found->entries)
                if (e.has_value) add_unique(names, e.key);  // a line without '=' is no key
        return copy_list(names, out, size);
    }

    // Only the first entry with a matching key decides: a bare key line ends the search and yields
    // the default, even if a later line in the same section has a value.
    if (found) {
        for (const Entry& e : found->entries) {
            if (!iequals(e.key, key)) continue;
            if (e.has_value) return copy_value(e.value, out, size);
            break;
        }
    }
    // Only trailing blanks of the default are cut; leading blanks are kept.
    std::string_view d = def ? def : "";
    while (!d.empty() && is_blank(d.back())) d.remove_suffix(1);
    return copy_value(d, out, size);
}

std::string profile_set_string(std::string_view text, const char* section, const char* key,
                               const char* value) {
    if (section == nullptr) return std::string(text);
    // The file's lines as they are; only the lines that change are touched.
    std::vector<std::string_view> lines;
    // Each line keeps its own '\n' and any '\r', so appending the lines back reproduces the input
    // byte for byte.
    for (size_t pos = 0; pos < text.size();) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    auto content = [](std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        return trim(line);
    };
    auto header_name = [&](std::string_view line, std::string_view& name) {
        line = content(line);
        if (line.empty() || line[0] != '[') return false;
        size_t close = line.find(']');
        name = trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return true;
    };
    // The first section of that name: its header line and the end of its lines.
    size_t head = lines.size(), end = lines.size();
    // head is the first header whose name matches, and end is the next header of any name after
    // it, or the end of the text. Later sections with the same name are left alone.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (!header_name(lines[i], name)) continue;
        if (head == lines.size()) {
            if (iequals(name, section)) head = i;
        } else {
            end = i;
            break;
        }
    }
    // The entry is built only when both key and value are given; on a delete it stays empty, so
    // writing it adds nothing.
    const std::string entry = key && value ? std::string(key) + "=" + value + "\r\n" : std::string();
    std::string out;
    auto append_lines = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) out += lines[i];
    };
    if (head == lines.size()) {
        // A new section goes at the end, after a line end of its own.
        if (!key || !value) return std::string(text);
        out.assign(text);
        // A text that ends without a line break gets one first, so the new header does not join
        // the last line.
        if (!out.empty() && out.back() != '\n') out += "\r\n";
        out += "[" + std::string(section) + "]\r\n" + entry;
        return out;
    }
    if (!key) {
        // The whole section goes: its header and its lines.
        append_lines(0, head);
        append_lines(end, lines.size());
        return out;
    }
    size_t found = end, last = head;  // `last`: the section's last line with content
    for (size_t i = head + 1; i < end; ++i) {
        std::string_view line = content(lines[i]);
        if (line.empty()) continue;
        last = i;
        // After the first match only last keeps moving; comment lines count for last but never
        // match a key.
        if (found != end || line[0] == ';') continue;
        size_t eq = line.find('=');
        if (eq != std::string_view::npos && iequals(trim(line.substr(0, eq)), key)) found = i;
    }
    if (found == end && !value) return std::string(text);
    size_t at = found != end ? found : last + 1;
    append_lines(0, at);
    // If the line before the insert point has no line break, as the final line of a file may not,
    // one is added so the entry starts its own line.
    if (at > 0 && !out.empty() && out.back() != '\n') out += "\r\n";
    out += entry;  // empty when the key is deleted
    // With a match the old line is skipped; without one, copying resumes at the insert point.
    append_lines(found != end ? found + 1 : at, lines.size());
    return out;
}

std::optional<std::string> profile_read_file(const std::string& host_path, std::string& error) {
    struct stat st;
    // stat runs first, so a directory or other non-regular path is refused with its own message
    // before any open is tried.
    if (::stat(host_path.c_str(), &st) != 0) {
        error = "cannot open " + host_path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read " + host_path + ": not a regular file";
        return std::nullopt;
    }
    // Binary mode keeps the '\r' bytes, which parse and profile_set_string handle themselves.
    std::ifstream in(host_path, std::ios::binary);
    if (!in) {
        error = "cannot open " + host_path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    // bad() reports a failed read; reaching the end of the file is not treated as an error.
    if (in.bad()) {
        error = "cannot read " + host_path;
        return std::nullopt;
    }
    return buf.str();
}

}  // namespace rtl
