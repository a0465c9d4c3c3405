/*
 * Converts between the Windows paths the emulated program uses and host paths under the
 * directories that back its drive letters. full_path normalises a Windows path lexically, with
 * apply_components resolving "." and ".." into a component list and refuse_special rejecting UNC
 * and device forms. to_host normalises through full_path, then walks the host tree to fix each
 * existing component's case; to_windows goes back by picking the longest drive root that prefixes
 * a host path. Only to_host reads the file system.
 */
#include "paths.h"

#include "ascii.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace rtl {
namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Applies the components of `s` (either separator) to `parts`, resolving
// "." and ".."; ".." at the root stays at the root.
void apply_components(std::vector<std::string>& parts, std::string_view s) {
    // Runs of separators yield empty components, which are skipped, so a run such as \/ between
    // two names counts as one separator.
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_sep(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !is_sep(s[j])) ++j;
        std::string_view comp = s.substr(i, j - i);
        i = j;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            // Popping an empty list does nothing, which is how ".." at the root stays there:
            // "C:\a\..\..\b" gives C:\b.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.emplace_back(comp);
    }
}

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

bool refuse_special(std::string_view p, std::string& error) {
    if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
        // A device path needs '.' or '?' as the third character followed by a separator or the
        // end, so "\\.\COM1" and "//?/x" are device paths while "\\.x" is reported as UNC.
        if (p.size() >= 3 && (p[2] == '.' || p[2] == '?') && (p.size() == 3 || is_sep(p[3])))
            error = "device paths (\\\\.\\ and \\\\?\\) are not supported: " + std::string(p);
        else
            error = "UNC paths (\\\\server\\share) are not supported: " + std::string(p);
        return true;
    }
    return false;
}

}  // namespace

// Empty input, a NUL and UNC or device forms are rejected before any parsing, each with a reason
// in `error`; `error` is left untouched on success.
std::optional<std::string> full_path(std::string_view path, std::string_view cwd,
                                     std::string& error) {
    if (path.empty()) {
        error = "empty path";
        return std::nullopt;
    }
    if (has_nul(path)) {
        error = "path contains a NUL character";
        return std::nullopt;
    }
    if (refuse_special(path, error)) return std::nullopt;

    char drive = 0;
    std::vector<std::string> parts;
    std::string_view rest = path;
    bool has_drive = path.size() >= 2 && is_alpha(path[0]) && path[1] == ':';
    if (has_drive) {
        drive = upper(path[0]);
        rest = path.substr(2);
    }

    bool absolute = !rest.empty() && is_sep(rest[0]);
    // Only a path with both a drive and a leading separator ignores cwd, so an invalid cwd fails
    // only when it is actually needed.
    if (!(has_drive && absolute)) {
        // Needs the current directory: for the drive (root-relative), for the
        // base (relative) or to know whether it is on the named drive.
        bool cwd_ok = cwd.size() >= 2 && is_alpha(cwd[0]) && cwd[1] == ':' &&
                      (cwd.size() == 2 || is_sep(cwd[2])) && !has_nul(cwd);
        if (!cwd_ok) {
            error = "current directory is not a full Windows path: \"" + std::string(cwd) + "\"";
            return std::nullopt;
        }
        char cwd_drive = upper(cwd[0]);
        if (!has_drive) {
            drive = cwd_drive;
            if (!absolute) apply_components(parts, cwd.substr(2));
        } else if (drive == cwd_drive) {
            // Drive-relative on the current drive: relative to cwd.
            apply_components(parts, cwd.substr(2));
        }
        // Drive-relative on another drive: relative to that drive's root.
    }
    apply_components(parts, rest);

    // Windows drops trailing dots and spaces from the last component
    // ("log." names the file "log").
    if (!parts.empty()) {
        std::string& last = parts.back();
        size_t end = last.find_last_not_of(". ");
        // A last component of only dots and spaces, such as " " or "...", is removed entirely;
        // ".." never reaches here because apply_components already resolved it.
        if (end == std::string::npos)
            parts.pop_back();
        else
            last.resize(end + 1);
    }

    // Joined with single backslashes, so an empty list gives just the drive root, e.g. C:\.
    std::string out;
    out += drive;
    out += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    return out;
}

std::optional<std::string> to_host(std::string_view full_win, const DriveMap& drives,
                                   std::string& error) {
    bool is_full = full_win.size() >= 3 && is_alpha(full_win[0]) && full_win[1] == ':' &&
                   is_sep(full_win[2]);
    // refuse_special supplies the error for UNC and device forms; anything else that is not X:\...
    // gets the generic message.
    if (!is_full) {
        if (!refuse_special(full_win, error))
            error = "not a full Windows path: \"" + std::string(full_win) + "\"";
        return std::nullopt;
    }
    // Normalising resolves every "..", so no component can climb above the root.
    auto full = full_path(full_win, {}, error);
    // full_path got an empty cwd, which it never reads because the input already has a drive and a
    // leading separator.
    if (!full) return std::nullopt;

    char drive = (*full)[0];
    // full_path upper-cases the drive letter, so drive - 'A' is always 0..25 and a valid index.
    const std::string& root = drives.roots[size_t(drive - 'A')];
    if (root.empty()) {
        error = std::string("drive ") + drive + ": is not mapped in this machine";
        return std::nullopt;
    }

    std::string host = root;
    while (host.size() > 1 && host.back() == '/') host.pop_back();

    std::vector<std::string> parts;
    apply_components(parts, std::string_view(*full).substr(3));

    bool lookup = true;  // false once a component is missing: the rest cannot exist
    for (const std::string& comp : parts) {
        std::string parent = host;
        std::string prefix = parent == "/" ? parent : parent + "/";
        host = prefix + comp;
        if (!lookup) continue;
        struct stat st;
        if (::lstat(host.c_str(), &st) == 0) continue;  // exact name exists

        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(parent.c_str()), ::closedir);
        std::string best;
        if (dir) {
            while (dirent* e = ::readdir(dir.get())) {
                std::string_view name = e->d_name;
                if (name == "." || name == "..") continue;
                // Among several names equal but for case, the smallest in byte order wins, so the
                // result does not depend on readdir's order.
                if (iequals(name, comp) && (best.empty() || name < best)) best = name;
            }
        }
        // No match: this and every later component are appended as given, since nothing below a
        // missing name can exist.
        if (best.empty())
            lookup = false;
        else
            host = prefix + best;
    }
    return host;
}

std::optional<std::string> to_windows(std::string_view host_abs_path, const DriveMap& drives) {
    if (host_abs_path.empty() || host_abs_path[0] != '/' || has_nul(host_abs_path))
        return std::nullopt;

    // Host paths use '/' only; a '\' is part of a name here.
    auto split = [](std::string_view s) {
        std::vector<std::string> parts;
        size_t i = 0;
        while (i < s.size()) {
            size_t j = s.find('/', i);
            if (j == std::string_view::npos) j = s.size();
            std::string_view comp = s.substr(i, j - i);
            i = j + 1;
            if (comp.empty() || comp == ".") continue;
            if (comp == "..") {
                if (!parts.empty()) parts.pop_back();
                continue;
            }
            parts.emplace_back(comp);
        }
        return parts;
    };

    // The path and every root are split and resolved lexically, so ".." and repeated slashes
    // compare as their resolved form.
    std::vector<std::string> host = split(host_abs_path);
    int best = -1;
    size_t best_len = 0;
    for (size_t d = 0; d < drives.roots.size(); ++d) {
        const std::string& root = drives.roots[d];
        if (root.empty() || root[0] != '/') continue;
        std::vector<std::string> r = split(root);
        // A root with more components than the path cannot be its prefix; comparison is by whole
        // component, so /m/dc does not match /m/dcx.
        if (r.size() > host.size()) continue;
        bool prefix = true;
        for (size_t i = 0; i < r.size() && prefix; ++i) prefix = r[i] == host[i];
        // Strictly longer wins, so with C: at /m/c and D: at /m, "/m/c/x" gives C:\x; on equal
        // length the lower letter stays.
        if (prefix && (best < 0 || r.size() > best_len)) {
            best = int(d);
            best_len = r.size();
        }
    }
    if (best < 0) return std::nullopt;

    std::string out;
    out += char('A' + best);
    out += ":\\";
    // When the path equals the root the loop adds nothing and the result is the drive root, e.g.
    // C:\.
    for (size_t i = best_len; i < host.size(); ++i) {
        if (host[i].find('\\') != std::string::npos) return std::nullopt;
        if (i > best_len) out += '\\';
        out += host[i];
    }
    return out;
}

}  // namespace rtl
