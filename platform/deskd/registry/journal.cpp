/*
 * Keeps an append-only journal of registry changes and replays it into a Registry. Each record is
 * an 8-byte header (payload length, then CRC-32 of the payload, both little-endian) followed by a
 * payload of one kind byte, the path, the name, a 32-bit type and the data, with each string
 * prefixed by its length. replay_journal applies records in order and stops at the first one that
 * is short, oversized, fails its checksum or does not decode. It reports the good length as
 * kept_bytes. Journal::open cuts the file to a given length before appending, and append cuts it
 * back when a write fails.
 */
#include "journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "regfile.h"

namespace deskd::reg {

namespace {

constexpr size_t kRecordHeader = 8;
// Larger than any change the server accepts (an import is at most one frame).
constexpr uint32_t kMaxPayload = 64u << 20;

// Writes little-endian: 0x01020304 is stored as 04 03 02 01.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

void put_bytes(std::string& out, std::string_view s) {
    put_u32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

uint32_t get_u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// crc32_z(0, nullptr, 0) gives zlib's initial CRC value.
uint32_t checksum(std::string_view payload) {
    return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0),
                                         reinterpret_cast<const Bytef*>(payload.data()),
                                         payload.size()));
}

// The payload is written after an 8-byte placeholder, which is then replaced with its length and
// checksum.
void encode(const Change& c, std::string& out) {
    out.assign(kRecordHeader, '\0');
    out += static_cast<char>(c.kind);
    put_bytes(out, c.path);
    put_bytes(out, c.name);
    put_u32(out, c.type);
    put_bytes(out, std::string_view(reinterpret_cast<const char*>(c.data.data()), c.data.size()));
    std::string_view payload(out.data() + kRecordHeader, out.size() - kRecordHeader);
    std::string head;
    put_u32(head, static_cast<uint32_t>(payload.size()));
    put_u32(head, checksum(payload));
    out.replace(0, kRecordHeader, head);
}

class PayloadReader {
public:
    explicit PayloadReader(std::string_view s) : s_(s) {}
    // Each read fails without consuming anything when too few bytes remain.
    bool u8(uint8_t& v) {
        if (s_.empty()) return false;
        v = static_cast<uint8_t>(s_[0]);
        s_.remove_prefix(1);
        return true;
    }
    bool u32(uint32_t& v) {
        if (s_.size() < 4) return false;
        v = get_u32(reinterpret_cast<const unsigned char*>(s_.data()));
        s_.remove_prefix(4);
        return true;
    }
    bool bytes(std::string_view& v) {
        uint32_t n;
        if (!u32(n) || s_.size() < n) return false;
        v = s_.substr(0, n);
        s_.remove_prefix(n);
        return true;
    }
    bool at_end() const { return s_.empty(); }

private:
    std::string_view s_;
};

// Trailing bytes, or a kind outside CreateKey..Import, reject the record.
bool decode(std::string_view payload, Change& c) {
    PayloadReader r(payload);
    uint8_t kind;
    std::string_view path, name, data;
    if (!r.u8(kind) || !r.bytes(path) || !r.bytes(name) || !r.u32(c.type) || !r.bytes(data) ||
        !r.at_end())
        return false;
    if (kind < static_cast<uint8_t>(Change::Kind::CreateKey) ||
        kind > static_cast<uint8_t>(Change::Kind::Import))
        return false;
    c.kind = static_cast<Change::Kind>(kind);
    c.path.assign(path);
    c.name.assign(name);
    c.data.assign(data.begin(), data.end());
    return true;
}

// Retries interrupted and short writes. A zero-byte write is reported as EIO so that errno says
// something.
bool write_all(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        s.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

uint32_t resolve(const Registry& registry, std::string_view path, KeyPtr& base,
                 std::string_view& rest) {
    Root root;
    if (!split_root(path, root, rest)) return ERROR_FILE_NOT_FOUND;
    base = registry.root(root);
    return ERROR_SUCCESS;
}

}  // namespace

uint32_t apply_change(const Change& c, Registry& registry) {
    // An import carries its text in path and its code page in type, with 0 meaning UTF-8.
    if (c.kind == Change::Kind::Import)
        return import_text(c.path, registry, std::nullopt, c.type ? c.type : kUtf8CodePage).empty()
                   ? ERROR_SUCCESS
                   : ERROR_INVALID_PARAMETER;
    KeyPtr base, key;
    std::string_view rest;
    if (uint32_t e = resolve(registry, c.path, base, rest)) return e;
    switch (c.kind) {
    case Change::Kind::CreateKey: return registry.create(base, rest, key);
    case Change::Kind::SetValue:
        if (uint32_t e = registry.create(base, rest, key)) return e;
        return registry.set_value(key, c.name, c.type, c.data);
    case Change::Kind::DeleteValue: {
        uint32_t e = registry.open(base, rest, key);
        if (e == ERROR_SUCCESS) e = registry.delete_value(key, c.name);
        // A missing value counts as success, so replaying a repeated delete does not fail.
        return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
    }
    case Change::Kind::DeleteTree: {
        uint32_t e = registry.delete_tree(base, rest);
        // A missing tree likewise counts as success.
        return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
    }
    case Change::Kind::Import: break;
    }
    return ERROR_INVALID_PARAMETER;
}

ReplayResult replay_journal(const std::filesystem::path& path, Registry& registry) {
    ReplayResult result;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing journal is not an error; it yields an empty result.
    if (fd < 0) {
        if (errno != ENOENT) result.error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return result;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = "cannot read " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);

    size_t off = 0;
    Change change;
    while (text.size() - off >= kRecordHeader) {
        auto* head = reinterpret_cast<const unsigned char*>(text.data() + off);
        uint32_t len = get_u32(head), sum = get_u32(head + 4);
        // The length is checked before the bytes are touched, so a torn or corrupt header ends the
        // replay at the last whole record.
        if (len > kMaxPayload || text.size() - off - kRecordHeader < len) break;
        std::string_view payload(text.data() + off + kRecordHeader, len);
        if (checksum(payload) != sum || !decode(payload, change)) break;
        // The result of applying is not checked, and a record that fails still counts as applied.
        apply_change(change, registry);
        ++result.applied;
        off += kRecordHeader + len;
    }
    result.kept_bytes = off;
    // Bytes after the last good record are reported, not applied.
    result.ignored_bytes = text.size() - off;
    return result;
}

Journal::~Journal() {
    if (fd_ >= 0) ::close(fd_);
}

bool Journal::open(const std::filesystem::path& path, size_t keep, std::string& error) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    // O_APPEND makes every write land at the current end.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // The file is truncated only when its size differs from keep, which cuts off an unreadable
    // tail or extends with zeros.
    if (::fstat(fd_, &st) != 0 ||
        (static_cast<size_t>(st.st_size) != keep && ::ftruncate(fd_, static_cast<off_t>(keep)) != 0)) {
        error = "cannot prepare " + path.string() + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    size_ = keep;
    return true;
}

bool Journal::append(const Change& change, std::string& error) {
    if (fd_ < 0) {
        error = "the registry journal is not open";
        return false;
    }
    // buffer_ is reused for each record.
    encode(change, buffer_);
    if (write_all(fd_, buffer_)) {
        size_ += buffer_.size();
        return true;
    }
    error = "cannot write " + path_.string() + ": " + std::strerror(errno);
    if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
        // A partial record would hide every later one from replay; better
        // to stop journaling than to write records nobody will read.
        ::close(fd_);
        fd_ = -1;
    }
    return false;
}

bool Journal::reset(std::string& error) {
    if (fd_ < 0) return true;
    // Nothing is written when the journal is already empty.
    if (size_ == 0) return true;
    if (::ftruncate(fd_, 0) != 0) {
        error = "cannot empty " + path_.string() + ": " + std::strerror(errno);
        return false;
    }
    size_ = 0;
    return true;
}

void Journal::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    // Unlinks the file even when it was never opened, as long as a path was set.
    if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace deskd::reg
