#pragma once
// The session server's registry: an in-memory key tree with the semantics
// Win32 programs expect (case-insensitive names that keep their spelling,
// subkeys enumerated in sorted order, values in insertion order, open handles
// that outlive a deletion and then fail with ERROR_KEY_DELETED).
//
// Names and data are raw bytes as the client sent them (UTF-8 on our
// platform). Key handles are KeyPtr: holding one keeps the key object alive.
// Not thread-safe; the server is single-threaded.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace deskd::reg {

// Win32 error codes returned by every operation.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_MORE_DATA = 234;
inline constexpr uint32_t ERROR_BAD_PATHNAME = 161;
inline constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr uint32_t ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr uint32_t ERROR_KEY_DELETED = 1018;

// Value types. Any other number is accepted and stored as raw bytes.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;

// Limits that keep a hostile client from hurting the server. Name lengths
// count characters (UTF-8 sequences), as Windows counts them.
inline constexpr size_t kMaxKeyNameChars = 255;
inline constexpr size_t kMaxValueNameChars = 16383;
inline constexpr size_t kMaxValueDataBytes = 1024 * 1024;
inline constexpr size_t kMaxKeyDepth = 512;

// The predefined keys. ClassesRoot is HKEY_LOCAL_MACHINE\SOFTWARE\Classes
// (the same key object) and is stored in the LocalMachine hive file.
enum class Root : uint8_t { LocalMachine, Users, CurrentUser, ClassesRoot };

// The hives that are persisted, one file each.
inline constexpr Root kHives[] = {Root::LocalMachine, Root::Users, Root::CurrentUser};

// "HKEY_LOCAL_MACHINE" etc.
std::string_view root_name(Root root);

// Splits "HKEY_LOCAL_MACHINE\SOFTWARE\X" (or "HKLM\...", case-insensitive)
// into its root and the rest ("SOFTWARE\X"). False if the root is unknown.
bool split_root(std::string_view full_path, Root& root, std::string_view& rest);

class Key;
using KeyPtr = std::shared_ptr<Key>;

struct Value {
    std::string name;  // empty: the default value
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
};

class Registry {
public:
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    KeyPtr root(Root root) const;

    // Opens base\subpath; an empty subpath opens base itself. Trailing
    // backslashes are ignored; a leading or doubled backslash is
    // ERROR_BAD_PATHNAME.
    uint32_t open(const KeyPtr& base, std::string_view subpath, KeyPtr& out) const;
    // Opens or creates base\subpath with any missing intermediate keys.
    // `created` (optional) tells whether the final key is new.
    uint32_t create(const KeyPtr& base, std::string_view subpath, KeyPtr& out,
                    bool* created = nullptr);

    uint32_t query_value(const KeyPtr& key, std::string_view name, Value& out) const;
    uint32_t set_value(const KeyPtr& key, std::string_view name, uint32_t type,
                       std::span<const uint8_t> data);
    uint32_t delete_value(const KeyPtr& key, std::string_view name);

    // Deletes base\subpath (or base itself if subpath is empty). Like
    // RegDeleteKey, a key that still has subkeys is ERROR_ACCESS_DENIED, and
    // so are the predefined keys and HKLM\SOFTWARE(\Classes).
    uint32_t delete_key(const KeyPtr& base, std::string_view subpath);
    // Deletes base\subpath and everything below it.
    uint32_t delete_tree(const KeyPtr& base, std::string_view subpath);

    // Subkeys in case-insensitive sorted order, values in insertion order;
    // ERROR_NO_MORE_ITEMS past the end.
    uint32_t enum_key(const KeyPtr& key, uint32_t index, std::string& name) const;
    uint32_t enum_value(const KeyPtr& key, uint32_t index, Value& out) const;

    // Full path such as "HKEY_LOCAL_MACHINE\SOFTWARE\Classes\.txt" (keys
    // reached through HKEY_CLASSES_ROOT report their HKLM path). Empty for
    // a deleted key.
    std::string path_of(const KeyPtr& key) const;

    // Set by every change to a hive's contents; ClassesRoot maps to
    // LocalMachine. The server saves dirty hives and then clears the flag.
    bool dirty(Root hive) const;
    void set_dirty(Root hive, bool dirty);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace deskd::reg
