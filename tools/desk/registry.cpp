// The machine's registry: reg get, set, delete, import, export.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "context.h"

namespace desk {

namespace {

// Value types as the registry numbers them. type_name and render switch on these; any other number
// is shown as REG_TYPE_ followed by its hex.
constexpr uint32_t REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                   REG_DWORD_BIG_ENDIAN = 5, REG_LINK = 6, REG_MULTI_SZ = 7, REG_QWORD = 11;
// Access masks sent with the open requests. OpenKey asks for KEY_WRITE when it creates and for
// KEY_READ otherwise.
constexpr uint32_t KEY_READ = 0x20019, KEY_WRITE = 0x20006;
// A request frame is at most 8 MiB; leave room for the header.
constexpr size_t kMaxImportBytes = 8u * 1024 * 1024 - 4096;

// One accepted root: parse_key compares the text against name and abbrev, and hkey is the
// predefined handle it sends to the server.
struct Root {
  const char* name;
  const char* abbrev;
  uint32_t hkey;
};
// The only four roots parse_key accepts. is_protected compares against the HKEY_LOCAL_MACHINE
// entry's handle.
constexpr Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", 0x80000000u},
    {"HKEY_CURRENT_USER", "HKCU", 0x80000001u},
    {"HKEY_LOCAL_MACHINE", "HKLM", 0x80000002u},
    {"HKEY_USERS", "HKU", 0x80000003u},
};

// A parsed key held in two encodings: sub in UTF-8 for messages and JSON, bytes for requests.
// parse_key never returns a KeyPath whose hkey is still zero.
struct KeyPath {
  uint32_t hkey = 0;
  std::string root;  // long name
  std::string sub;   // below the root, no trailing backslash; empty for the root
  std::string bytes;  // `sub` in the machine's code page, as the registry holds it
  // For example, root HKEY_LOCAL_MACHINE with sub "SOFTWARE\X" gives
  // "HKEY_LOCAL_MACHINE\SOFTWARE\X"; an empty sub gives the root alone.
  std::string full() const { return sub.empty() ? root : root + "\\" + sub; }
  // The same path in the machine's code page, as the export request takes it; the root names are
  // plain ASCII and are used unchanged.
  std::string full_bytes() const { return bytes.empty() ? root : root + "\\" + bytes; }
  // A subkey by the name the registry gave.
  KeyPath child(Context& ctx, const std::string& name_bytes) const {
    // Extends sub and bytes together so both encodings keep naming the same key; the enumerated
    // name arrives as raw bytes and is converted only for sub.
    KeyPath c = *this;
    c.sub += "\\" + ctx.from_machine(name_bytes);
    c.bytes += "\\" + name_bytes;
    return c;
  }
};

// Splits at the first backslash and matches the part before it against each root's long name or
// abbreviation, ignoring case. For example "hklm\Software\" resolves to HKEY_LOCAL_MACHINE with
// sub "Software", because trailing backslashes are trimmed. Empty names inside the path are left
// as they are; the server then answers with kErrBadPathname.
KeyPath parse_key(Context& ctx, std::string_view text) {
  size_t slash = text.find('\\');
  std::string_view root = text.substr(0, slash);
  KeyPath k;
  // The loop does not break early, but the four names and abbreviations are distinct, so at most
  // one entry matches.
  for (const Root& r : kRoots)
    if (iequals(root, r.name) || iequals(root, r.abbrev)) {
      k.hkey = r.hkey;
      k.root = r.name;
    }
  // A zero hkey means no entry matched, since every handle in kRoots is nonzero.
  if (!k.hkey)
    throw Failure("unknown registry root \"" + std::string(root) + "\" in key \"" +
                  std::string(text) +
                  "\": use HKEY_LOCAL_MACHINE (HKLM), HKEY_CURRENT_USER (HKCU), "
                  "HKEY_CLASSES_ROOT (HKCR) or HKEY_USERS (HKU)");
  if (slash != std::string_view::npos) k.sub = text.substr(slash + 1);
  while (!k.sub.empty() && k.sub.back() == '\\') k.sub.pop_back();
  // The second argument names the converted text for to_machine's messages.
  k.bytes = ctx.to_machine(k.sub, "the key");
  return k;
}

// An empty name selects the key's default value, which is shown the way regedit shows it.
std::string value_label(const std::string& name) { return name.empty() ? "(Default)" : name; }

// Turns a server status into a hint for the error message; an empty string adds no hint. It is
// shared by open, create, delete-key and export.
Explain key_explain() {
  return [](uint32_t st) -> std::string {
    if (st == kErrFileNotFound) return "the key does not exist";
    if (st == kErrBadPathname) return "bad key path (an empty name between backslashes?)";
    if (st == kErrKeyDeleted) return "the key was deleted";
    return {};
  };
}

// An open key handle of the server, closed when it goes out of scope.
class OpenKey {
 public:
  // With create, reg_set gets a handle even when the key already exists, which is how it creates
  // the key only when needed.
  OpenKey(Context& ctx, const KeyPath& k, bool create) : ctx_(ctx) {
    if (create) {
      proto::reg_create_req q{k.hkey, k.bytes, 0, KEY_WRITE};
      h_ = ctx.call<proto::Req::reg_create>(q, "cannot create registry key " + k.full(), key_explain())
               .hkey;
    } else {
      proto::reg_open_req q{k.hkey, k.bytes, KEY_READ};
      h_ = ctx.call<proto::Req::reg_open>(q, "registry key " + k.full(), key_explain()).hkey;
    }
  }
  // The close is posted without waiting for a reply. It is skipped when no handle was obtained or
  // the connection is gone, as can happen while an exception unwinds.
  ~OpenKey() {
    if (h_ && ctx_.connected()) {
      ctx_.channel().post<proto::Req::reg_close>({h_});
    }
  }
  // Copies are forbidden so that each handle is closed exactly once.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  uint32_t get() const { return h_; }

 private:
  Context& ctx_;
  uint32_t h_ = 0;
};

// For example {0xde, 0xad} gives "de ad", and empty data gives "".
std::string hex_bytes(const std::vector<uint8_t>& data) {
  std::string s;
  char b[4];
  for (uint8_t c : data) {
    // The buffer holds two digits plus the terminating NUL.
    std::snprintf(b, sizeof b, "%02x", c);
    if (!s.empty()) s += ' ';
    s += b;
  }
  return s;
}

std::string type_name(uint32_t type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK: return "REG_LINK";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_TYPE_" + hex32(type);
  }
}

// A string value as a program reads it: up to the first NUL.
std::string string_of(const std::vector<uint8_t>& data) {
  // For example bytes 'a' 'b' 0 'c' give "ab"; data without a NUL is kept whole.
  std::string s(data.begin(), data.end());
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

// Splits at NULs. For example "a\0b\0\0" gives {"a","b"}; "a\0\0b" gives {"a"}, because everything
// after the empty item is ignored.
std::vector<std::string> items_of(const std::vector<uint8_t>& data) {
  std::vector<std::string> items;
  std::string cur;
  for (uint8_t c : data) {
    if (c) {
      cur += static_cast<char>(c);
      continue;
    }
    if (cur.empty()) break;  // the empty item ends the list
    items.push_back(std::move(cur));
    cur.clear();
  }
  // For example "a\0b" still gives {"a","b"}.
  if (!cur.empty()) items.push_back(cur);  // a list missing its last NUL
  return items;
}

// The data as text (regedit-like) and as JSON.
void render(uint32_t type, const std::vector<uint8_t>& data, std::string& text, json& j) {
  // Fills text for the console line and j for JSON. Numeric types whose data has the wrong size
  // fall through to the hex form at the end.
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_LINK:
      text = string_of(data);
      j = text;
      return;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      if (data.size() == 4) {
        // REG_DWORD is little-endian and REG_DWORD_BIG_ENDIAN is big-endian: 1f 00 00 00 and 00 00
        // 00 1f both give 31.
        uint32_t v = type == REG_DWORD
                         ? uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                               uint32_t(data[3]) << 24
                         : uint32_t(data[3]) | uint32_t(data[2]) << 8 | uint32_t(data[1]) << 16 |
                               uint32_t(data[0]) << 24;
        text = hex32(v) + " (" + std::to_string(v) + ")";
        j = v;
        return;
      }
      break;
    case REG_QWORD:
      if (data.size() == 8) {
        uint64_t v = 0;
        // The loop walks from byte 7 down to byte 0 so data[0] ends up least significant: 01
        // followed by seven zero bytes gives 1, shown as "0x1 (1)".
        for (int i = 7; i >= 0; --i) v = v << 8 | data[static_cast<size_t>(i)];
        char b[32];
        std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
        text = std::string(b) + " (" + std::to_string(v) + ")";
        j = v;
        return;
      }
      break;
    case REG_MULTI_SZ: {
      auto items = items_of(data);
      text.clear();
      // Items are joined by a literal backslash and zero: {"a","b"} gives the text "a\0b", while
      // JSON gets the list itself.
      for (size_t i = 0; i < items.size(); ++i) text += (i ? "\\0" : "") + items[i];
      j = items;
      return;
    }
    default: break;
  }
  // Reached for REG_BINARY, REG_NONE and unknown types, and for DWORD or QWORD data of the wrong
  // size. For example 3 bytes of REG_DWORD data get the "(3 bytes, not a valid REG_DWORD)" note.
  text = hex_bytes(data);
  if (type == REG_DWORD || type == REG_QWORD)
    text += " (" + std::to_string(data.size()) + " bytes, not a valid " + type_name(type) + ")";
  j = hex_bytes(data);
}

// These are the types whose bytes are converted between the machine's code page and UTF-8, both
// when set and when shown.
bool is_text(uint32_t type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_LINK || type == REG_MULTI_SZ;
}

// A value as the registry gave it (name and texts in the machine's code
// page), shown in UTF-8; its size stays the stored one.
json value_json(Context& ctx, const std::string& name_bytes, uint32_t type, const std::vector<uint8_t>& data,
                std::string& line) {
  // Name and text data are converted before rendering. The "size" field still reports data.size(),
  // the stored byte count, which can differ from the UTF-8 length.
  std::string name = ctx.from_machine(name_bytes);
  std::vector<uint8_t> shown = data;
  if (is_text(type)) {
    std::string t = ctx.from_machine(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    shown.assign(t.begin(), t.end());
  }
  std::string text;
  json d;
  render(type, shown, text, d);
  // get and set print this same four-space-indented line.
  line = "    " + value_label(name) + "    " + type_name(type) + "    " + text + "\n";
  return {{"name", name}, {"type", type_name(type)}, {"size", data.size()}, {"data", d}};
}

// ---- reg set: parsing DATA ----

uint32_t parse_type(std::string_view t) {
  // Case-insensitive, with an optional "reg_" prefix, so "REG_DWORD" and "dword" both give
  // REG_DWORD. Only these five types can be set.
  std::string s = rtl::ascii_lower(t);
  if (s.rfind("reg_", 0) == 0) s = s.substr(4);
  if (s == "sz") return REG_SZ;
  if (s == "expand_sz") return REG_EXPAND_SZ;
  if (s == "dword") return REG_DWORD;
  if (s == "binary") return REG_BINARY;
  if (s == "multi_sz") return REG_MULTI_SZ;
  throw Failure("unknown value type \"" + std::string(t) +
                "\": use sz, expand_sz, dword, binary or multi_sz");
}

// Returns -1 for a character that is not a hex digit; parse_binary rejects the token before any
// digit is used.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "de ad be ef", "deadbeef", "de,ad,be,ef": bytes in hex.
std::vector<uint8_t> parse_binary(const std::vector<std::string>& args) {
  // Space, comma, colon and tab separate tokens both within and across arguments. A one-digit
  // token is one byte ("f" gives 0x0f). An even-length token is split into pairs ("deadbeef" gives
  // de ad be ef). Any other odd length is refused. No arguments give empty data.
  std::vector<uint8_t> out;
  for (const std::string& arg : args) {
    size_t i = 0;
    while (i < arg.size()) {
      if (arg[i] == ' ' || arg[i] == ',' || arg[i] == ':' || arg[i] == '\t') {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < arg.size() && arg[end] != ' ' && arg[end] != ',' && arg[end] != ':' &&
             arg[end] != '\t')
        ++end;
      std::string_view tok(arg.data() + i, end - i);
      // The whole token is checked first, so the error quotes all of it.
      for (char c : tok)
        if (hex_digit(c) < 0)
          throw Failure("binary data must be hex bytes like \"de ad be ef\" or \"deadbeef\", not \"" +
                        std::string(tok) + "\"");
      if (tok.size() == 1) {
        out.push_back(static_cast<uint8_t>(hex_digit(tok[0])));
      } else if (tok.size() % 2) {
        throw Failure("binary data \"" + std::string(tok) +
                      "\" has an odd number of hex digits: write each byte as two digits");
      } else {
        for (size_t k = 0; k < tok.size(); k += 2)
          out.push_back(static_cast<uint8_t>(hex_digit(tok[k]) * 16 + hex_digit(tok[k + 1])));
      }
      i = end;
    }
  }
  return out;
}

std::vector<uint8_t> encode_data(uint32_t type, const std::vector<std::string>& args) {
  // Enforces exactly one DATA argument for sz, expand_sz and dword, and names the type in the
  // error.
  auto one = [&](const char* tname) -> const std::string& {
    if (args.size() != 1)
      throw Failure(std::string(tname) + " takes exactly one DATA argument, " +
                    std::to_string(args.size()) + " given (quote text that contains spaces)");
    return args[0];
  };
  std::vector<uint8_t> out;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      const std::string& s = one(type == REG_SZ ? "sz" : "expand_sz");
      // Stored with a terminating NUL: "ab" becomes 61 62 00. The caller has already converted the
      // text to the code page.
      out.assign(s.begin(), s.end());
      out.push_back(0);
      return out;
    }
    case REG_DWORD: {
      const std::string& s = one("dword");
      // Range checked from 0 to 0xFFFFFFFF, then stored little-endian: 31 becomes 1f 00 00 00.
      uint32_t v = static_cast<uint32_t>(parse_number(s, "dword data", 0, 0xFFFFFFFFu));
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
      return out;
    }
    case REG_BINARY: return parse_binary(args);
    // Each item is NUL-terminated and one more NUL ends the list: {"a","b"} becomes a\0b\0\0, and
    // no items become a single 0. Empty items are refused because items_of would stop the list at
    // them.
    case REG_MULTI_SZ:
      for (const std::string& item : args) {
        if (item.empty())
          throw Failure("multi_sz items cannot be empty (an empty item would end the list)");
        out.insert(out.end(), item.begin(), item.end());
        out.push_back(0);
      }
      out.push_back(0);
      return out;
    // parse_type returns only the cases handled above.
    default: return out;
  }
}

// "@" on the command line names the default value, whose name is empty.
std::string value_name_arg(const std::string& v) { return v == "@" ? std::string() : v; }

// ---- reg delete of a whole key ----

bool is_protected(const KeyPath& k) {
  // Refuses a root, and HKLM\SOFTWARE or HKLM\SOFTWARE\Classes in any case. Because parse_key
  // trims trailing backslashes, "HKLM\SOFTWARE\" is refused too; keys below these, and the same
  // paths under other roots, may be deleted.
  if (k.sub.empty()) return true;  // a root
  if (k.hkey != 0x80000002u) return false;
  return iequals(k.sub, "SOFTWARE") || iequals(k.sub, "SOFTWARE\\Classes");
}

std::vector<std::string> subkeys_of(Context& ctx, uint32_t h) {
  std::vector<std::string> names;
  // Enumerates by index until the server reports kErrNoMoreItems; any other status goes to
  // ctx.fail. Names are returned in the machine's code page.
  for (uint32_t i = 0;; ++i) {
    proto::reg_enum_key_rep r;
    uint32_t st = ctx.try_call<proto::Req::reg_enum_key>({h, i}, r);
    if (st == kErrNoMoreItems) break;
    if (st) ctx.fail(st, "cannot list subkeys", {});
    names.push_back(std::move(r.name));
  }
  return names;
}

// Depth-first: every subkey is deleted before its parent. This process's handle is closed at the
// end of the inner scope, before the recursion and the delete request.
void delete_tree(Context& ctx, const KeyPath& k) {
  std::vector<std::string> children;
  {
    OpenKey key(ctx, k, false);
    children = subkeys_of(ctx, key.get());
  }
  for (const std::string& c : children) delete_tree(ctx, k.child(ctx, c));
  ctx.call<proto::Req::reg_delete_key>({k.hkey, k.bytes}, "cannot delete registry key " + k.full(),
                                       key_explain());
}

// "-" reads stdin to its end. The size limit is checked after reading, for both sources.
std::string read_input(const std::string& file) {
  std::string text;
  if (file == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    text = s.str();
  } else {
    // A directory opens like a file on Linux and then reads as nothing.
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw Failure("cannot read " + file + ": it is a directory");
    std::ifstream f(file, std::ios::binary);
    if (!f) throw Failure("cannot read " + file + ": " + std::strerror(errno));
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad()) throw Failure("cannot read " + file);
    text = s.str();
  }
  // The whole text must fit in one request frame next to its header.
  if (text.size() > kMaxImportBytes)
    throw Failure(file + " is too large to import (" + std::to_string(text.size()) +
                  " bytes; at most " + std::to_string(kMaxImportBytes) + ")");
  return text;
}

// A .reg file's UTF-8 text in the machine's code page; a line that cannot be
// is named, and nothing is imported. A UTF-16 file goes as it is: the
// registry reads those itself.
std::string machine_text(Context& ctx, const std::string& text, const std::string& file) {
  // A UTF-16LE byte order mark sends the text through untouched. A UTF-8 byte order mark is
  // dropped, and each line is then converted.
  if (text.rfind("\xFF\xFE", 0) == 0) return text;
  size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  std::string out;
  for (size_t line = 1; start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += ctx.to_machine(std::string_view(text).substr(start, end - start),
                          file + ": line " + std::to_string(line));
    // A newline is put back only where the input had one.
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// Repeats partial writes and writes interrupted by EINTR. A write of zero bytes counts as EIO; on
// failure err is set and false returned.
bool write_fd(int fd, const std::string& text, int& err) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// What a path names once its symbolic links are followed (the last one may
// point at nothing yet: the export then creates that file).
std::string follow_links(const std::string& file) {
  // Stops at the first path that is not a link or does not exist. A relative target is taken from
  // the link's own directory: link "dir/out" pointing at "x.reg" continues with "dir/x.reg". After
  // 40 hops it fails with ELOOP.
  std::string path = file;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hops == 40) throw Failure("cannot write " + file + ": " + std::strerror(ELOOP));
    std::string target(4096, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) throw Failure("cannot write " + file + ": " + std::strerror(errno));
    // readlink does not NUL-terminate, so the buffer is cut to the returned length.
    target.resize(static_cast<size_t>(n));
    if (target.front() != '/') {
      size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
}

// Writes an export to `file`. A regular file (or a new one) is replaced as a
// whole: a temporary file beside it, renamed over it once complete, so a
// failure never leaves half an export behind. A symbolic link is followed
// to its target. A terminal, /dev/null or a pipe is written through, as a
// shell's redirection does; anything else (a directory, a disk, a socket) is
// refused, never replaced.
void write_export(const std::string& file, const std::string& text) {
  // Stat, the temporary file and the rename all use the resolved target, so a link stays in place
  // and its target is replaced.
  const std::string target = follow_links(file);
  struct stat st;
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw Failure("cannot write " + file + ": it is a directory");
    // Only character devices and FIFOs are written in place.
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
      throw Failure("cannot write " + file + ": it is not a regular file, a character device or a pipe");
    // A pipe without a reader fails at once instead of waiting for one.
    int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
      throw Failure("cannot write " + file + ": " +
                    (errno == ENXIO ? std::string("no program reads the pipe") : std::strerror(errno)));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int err = 0;
    bool ok = write_fd(fd, text, err);
    // A close error is reported only when the writes succeeded, so the first error wins.
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (!ok) throw Failure("cannot write " + file + ": " + std::strerror(err));
    return;
  }
  // The temporary file lives in the target's directory so the rename stays within one filesystem.
  // With O_EXCL, an existing file of that name makes the export fail instead of being reused.
  std::string tmp = target + ".tmp-" + std::to_string(getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw Failure("cannot write " + file + ": " + std::strerror(errno));
  int err = 0;
  // A new file gets 0644, reduced by the umask.
  if (exists && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;  // keeps the file's mode
  // The return value is not needed: err alone decides the steps below.
  if (!err) write_fd(fd, text, err);
  // The data reaches the disk before the rename makes it visible under the target's name.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  // On any failure the temporary file is removed and the target is left as it was.
  if (err) {
    ::unlink(tmp.c_str());
    throw Failure("cannot write " + file + ": " + std::strerror(err));
  }
}

}  // namespace

// Registers get, set, delete, import and export. Options live in shared_ptr structs captured by
// the callbacks so they outlive this function; ctx is captured by reference and must outlive the
// app.
void add_registry_verbs(CLI::App& app, Context& ctx) {
  CLI::App* reg = ctx.group(app, "reg", "Read and change the machine's registry");
  reg->footer(
      "KEY is ROOT\\path with ROOT one of HKEY_LOCAL_MACHINE (HKLM), HKEY_CURRENT_USER (HKCU),\n"
      "HKEY_CLASSES_ROOT (HKCR), HKEY_USERS (HKU), in any case. Quote keys in the shell:\n"
      "  desk reg get 'HKLM\\SOFTWARE\\KarstCam'");

  struct GetOpts {
    std::string key, value;
  };
  auto go = std::make_shared<GetOpts>();
  CLI::App* get = reg->add_subcommand("get", "Show a key's values and subkeys, or one value");
  get->add_option("KEY", go->key, "The key")->required();
  get->add_option("VALUE", go->value, "One value; @ or \"\" for the default value");
  get->footer(
      "Each value is shown as NAME TYPE DATA: REG_SZ and REG_EXPAND_SZ as text, REG_DWORD as\n"
      "0x1f (31), REG_BINARY as hex bytes, REG_MULTI_SZ as its items joined by \\0.\n"
      "With --json: {key, values: [{name, type, size, data}], subkeys}; data is a string, a\n"
      "number, a list of strings (multi_sz) or hex bytes (binary and other types).");
  // count("VALUE") tells a missing VALUE apart from an empty one, so "" still queries the default
  // value. Without VALUE, all values are listed first and then the subkeys.
  get->callback([&ctx, go, get] {
    KeyPath k = parse_key(ctx, go->key);
    OpenKey key(ctx, k, false);
    std::string t = k.full() + "\n", line;
    if (get->count("VALUE")) {
      std::string name = value_name_arg(go->value);
      proto::reg_query_value_rep r;
      uint32_t st = ctx.try_call<proto::Req::reg_query_value>({key.get(), ctx.to_machine(name, "the value name")}, r);
      if (st == kErrFileNotFound)
        throw Failure("registry key " + k.full() + " has no value " + value_label(name));
      if (st) ctx.fail(st, "cannot read value " + value_label(name) + " of " + k.full(), {});
      // value_json expects the name in machine bytes, so the UTF-8 name is converted again.
      json j = value_json(ctx, ctx.to_machine(name), r.type, r.data, line);
      j["key"] = k.full();
      ctx.print(j, t + line);
      return;
    }
    json values = json::array();
    // Values are enumerated by index until kErrNoMoreItems; each one's line is appended to the
    // text output.
    for (uint32_t i = 0;; ++i) {
      proto::reg_enum_value_rep r;
      uint32_t st = ctx.try_call<proto::Req::reg_enum_value>({key.get(), i}, r);
      if (st == kErrNoMoreItems) break;
      if (st) ctx.fail(st, "cannot list the values of " + k.full(), {});
      values.push_back(value_json(ctx, r.name, r.type, r.data, line));
      t += line;
    }
    auto subkeys = subkeys_of(ctx, key.get());
    // Names are converted only for display, after enumeration.
    for (auto& name : subkeys) name = ctx.from_machine(name);
    if (!subkeys.empty()) t += "\n";
    for (const auto& s : subkeys) t += k.full() + "\\" + s + "\n";
    ctx.print(json{{"key", k.full()}, {"values", values}, {"subkeys", subkeys}}, t);
  });

  struct SetOpts {
    std::string key, value, type;
    std::vector<std::string> data;
  };
  auto so = std::make_shared<SetOpts>();
  CLI::App* set = reg->add_subcommand("set", "Set a value, creating the key when needed");
  set->add_option("KEY", so->key, "The key")->required();
  set->add_option("VALUE", so->value, "The value's name; @ or \"\" for the default value")->required();
  set->add_option("TYPE", so->type, "sz, expand_sz, dword, binary or multi_sz")->required();
  set->add_option("DATA", so->data, "The data (see below)");
  set->footer(
      "DATA by TYPE:\n"
      "  sz, expand_sz  one argument, the text (quote it when it has spaces)\n"
      "  dword          one number, decimal (31) or hex (0x1f), 0 to 4294967295\n"
      "  binary         hex bytes: \"de ad be ef\" or deadbeef or several arguments; none\n"
      "                 for an empty value\n"
      "  multi_sz       each item is one argument: desk reg set KEY V multi_sz one 'two 2'\n"
      "                 (no argument: an empty list; items cannot be empty)\n"
      "Use -- before DATA that starts with '-'.");
  set->callback([&ctx, so] {
    ctx.allow_start();
    KeyPath k = parse_key(ctx, so->key);
    uint32_t type = parse_type(so->type);
    // Text data is converted to the code page before encode_data, so the terminating NULs follow
    // the converted bytes.
    std::vector<std::string> data = so->data;
    if (is_text(type))
      for (auto& item : data) item = ctx.to_machine(item, "the data");
    // Data and name are encoded before OpenKey, so bad input fails before any key is created.
    std::vector<uint8_t> bytes = encode_data(type, data);
    std::string name = value_name_arg(so->value);
    std::string name_bytes = ctx.to_machine(name, "the value name");
    OpenKey key(ctx, k, true);
    proto::reg_set_value_req q{key.get(), name_bytes, type, bytes};
    ctx.call<proto::Req::reg_set_value>(q, "cannot set " + value_label(name) + " in " + k.full(),
                                        [](uint32_t st) -> std::string {
                                          if (st == kErrInvalidParameter)
                                            return "the registry refused it (name or data too long?)";
                                          return {};
                                        });
    std::string line;
    // The output shows the bytes that were sent, not a fresh read of the key.
    json j = value_json(ctx, name_bytes, type, bytes, line);
    j["key"] = k.full();
    ctx.print(j, k.full() + "\n" + line);
  });

  struct DelOpts {
    std::string key, value;
  };
  auto dopt = std::make_shared<DelOpts>();
  CLI::App* del = reg->add_subcommand("delete", "Delete a value, or a key with everything below it");
  del->add_option("KEY", dopt->key, "The key")->required();
  del->add_option("VALUE", dopt->value, "The value; @ or \"\" for the default value");
  del->footer("Root keys, HKLM\\SOFTWARE and HKLM\\SOFTWARE\\Classes cannot be deleted.");
  del->callback([&ctx, dopt, del] {
    ctx.allow_start();
    KeyPath k = parse_key(ctx, dopt->key);
    // With VALUE, only that value is deleted; otherwise the key is deleted with everything below
    // it, after the protection check.
    if (del->count("VALUE")) {
      std::string name = value_name_arg(dopt->value);
      OpenKey key(ctx, k, false);
      proto::reg_delete_value_rep r;
      uint32_t st = ctx.try_call<proto::Req::reg_delete_value>({key.get(), ctx.to_machine(name, "the value name")}, r);
      if (st == kErrFileNotFound)
        throw Failure("registry key " + k.full() + " has no value " + value_label(name));
      if (st) ctx.fail(st, "cannot delete value " + value_label(name) + " of " + k.full(), {});
      ctx.print(json{{"key", k.full()}, {"deleted_value", name}},
                "deleted value " + value_label(name) + " of " + k.full());
      return;
    }
    if (is_protected(k))
      throw Failure("registry key " + k.full() + " cannot be deleted: it is a root or a system key");
    delete_tree(ctx, k);
    ctx.print(json{{"key", k.full()}, {"deleted", true}}, "deleted " + k.full());
  });

  auto import_file = std::make_shared<std::string>();
  CLI::App* imp = reg->add_subcommand("import", "Apply a .reg file to the registry");
  imp->add_option("FILE", *import_file, "A \"Windows Registry Editor Version 5.00\" file, - for stdin")
      ->required();
  imp->footer(
      "[KEY] creates a key, [-KEY] deletes a key and its subkeys, \"name\"=- deletes a value.\n"
      "The file is applied whole or not at all: every bad line is reported with its number,\n"
      "nothing is changed, and desk exits with 1. UTF-8 and UTF-16 files (what Windows'\n"
      "registry editor writes) are read.");
  imp->callback([&ctx, import_file] {
    ctx.allow_start();
    // Every line is converted before anything is sent, so an unconvertible line stops the import
    // with no request made. Errors the server returns come back in the code page.
    std::string text = machine_text(ctx, read_input(*import_file), *import_file);
    auto rep = ctx.call<proto::Req::reg_import>({text}, "cannot import " + *import_file);
    if (!rep.errors.empty()) {
      // stdout is flushed first so earlier output appears before the error lines.
      std::cout.flush();
      for (const auto& e : rep.errors)
        std::fprintf(stderr, "desk: %s: %s\n", import_file->c_str(), ctx.from_machine(e).c_str());
      throw Failure(*import_file + ": nothing was imported (" + std::to_string(rep.errors.size()) +
                    (rep.errors.size() == 1 ? " problem)" : " problems)"));
    }
    ctx.print(json{{"file", *import_file}, {"imported", true}}, "imported " + *import_file);
  });

  struct ExpOpts {
    std::string key, file;
  };
  auto eo = std::make_shared<ExpOpts>();
  CLI::App* exp = reg->add_subcommand("export", "Write a key and everything below it as a .reg file");
  exp->add_option("KEY", eo->key, "The key")->required();
  exp->add_option("FILE", eo->file,
                  "The file to write (replaced as a whole; a device or a pipe is written through); "
                  "default stdout");
  exp->callback([&ctx, eo] {
    // No handle is opened: the server takes the full path in machine bytes.
    KeyPath k = parse_key(ctx, eo->key);
    auto rep = ctx.call<proto::Req::reg_export>({k.full_bytes()}, "cannot export registry key " + k.full(),
                                                key_explain());
    rep.text = ctx.from_machine(rep.text);
    // With no FILE or "-", the text goes to stdout, wrapped in JSON when JSON output is on.
    if (eo->file.empty() || eo->file == "-") {
      if (ctx.json_output)
        ctx.print(json{{"key", k.full()}, {"text", rep.text}}, "");
      else
        std::cout << rep.text << std::flush;
      return;
    }
    write_export(eo->file, rep.text);
    ctx.print(json{{"key", k.full()}, {"file", eo->file}}, "exported " + k.full() + " to " + eo->file);
  });
}

}  // namespace desk
