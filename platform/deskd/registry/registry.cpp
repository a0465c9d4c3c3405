/*
 * Holds the registry as a tree of shared Key objects: three hive roots, plus
 * HKLM\SOFTWARE\Classes, which is the very object returned for HKEY_CLASSES_ROOT. Each operation
 * takes a KeyPtr base and first refuses a null one with ERROR_INVALID_PARAMETER and a deleted one
 * with ERROR_KEY_DELETED. It then splits the relative path with split_path and walks subkeys with
 * Key::find, a binary search over subkeys kept sorted by folded name. Values sit in an
 * insertion-ordered vector with a folded-name map of positions that delete_value renumbers. Every
 * change sets its hive's dirty flag; deleting unlinks a subtree and empties it, so handles still
 * held only see ERROR_KEY_DELETED.
 */
#include "registry.h"

#include <algorithm>
#include <array>
#include <map>

namespace deskd::reg {

namespace {

// Windows compares names by upcasing them; the upper-case form also gives
// the enumeration order ('_' sorts after letters, as it does there).
// Only ASCII letters fold: names are UTF-8 bytes and the programs we host
// use ASCII key names.
std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Same folding rule as fold, but without allocating. Folding never changes a length, so a size
// mismatch settles the answer at once.
bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Characters as Windows would count them: one per UTF-8 sequence. The byte
// cap keeps a run of stray continuation bytes from slipping through.
bool within_chars(std::string_view s, size_t max_chars) {
    // A UTF-8 character takes at most 4 bytes, so 255 characters can never exceed 1020 bytes.
    // Characters are counted as bytes that are not continuation bytes (10xxxxxx): a 2-byte
    // sequence such as C3 BC counts once.
    if (s.size() > max_chars * 4) return false;
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n <= max_chars;
}

// NUL, CR and LF cannot be written to a hive file, so names carrying them
// are refused rather than saved into a file that would not read back.
bool has_forbidden_char(std::string_view s) {
    // The explicit length 3 keeps the NUL inside the set; a plain literal would end at its first
    // character.
    return s.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

// ClassesRoot shares slot 0 with LocalMachine, so a change made through HKEY_CLASSES_ROOT dirties
// the HKLM hive. The final return only catches values outside the enum.
size_t hive_index(Root r) {
    switch (r) {
    case Root::LocalMachine:
    case Root::ClassesRoot: return 0;
    case Root::Users: return 1;
    case Root::CurrentUser: return 2;
    }
    return 0;
}

}  // namespace

std::string_view root_name(Root root) {
    switch (root) {
    case Root::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case Root::Users: return "HKEY_USERS";
    case Root::CurrentUser: return "HKEY_CURRENT_USER";
    case Root::ClassesRoot: return "HKEY_CLASSES_ROOT";
    }
    // Reached only for a value outside the enum.
    return "";
}

bool split_root(std::string_view full_path, Root& root, std::string_view& rest) {
    // With no backslash, substr(0, npos) makes head the whole string, so a bare "HKLM" names a
    // root with an empty rest.
    size_t sep = full_path.find('\\');
    std::string_view head = full_path.substr(0, sep);
    struct Name { std::string_view name; Root root; };
    static constexpr Name names[] = {
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine}, {"HKLM", Root::LocalMachine},
        {"HKEY_USERS", Root::Users},                {"HKU", Root::Users},
        {"HKEY_CURRENT_USER", Root::CurrentUser},   {"HKCU", Root::CurrentUser},
        {"HKEY_CLASSES_ROOT", Root::ClassesRoot},   {"HKCR", Root::ClassesRoot},
    };
    // Long and short names are both matched case-insensitively: "hkey_current_user\SOFTWARE" gives
    // CurrentUser and rest "SOFTWARE", and "HKCR" alone gives ClassesRoot with an empty rest.
    for (const Name& n : names) {
        if (equal_folded(head, n.name)) {
            root = n.root;
            rest = sep == std::string_view::npos ? std::string_view() : full_path.substr(sep + 1);
            return true;
        }
    }
    return false;
}

class Key {
public:
    std::string name;    // as first spelled
    std::string folded;  // lookup and sort key
    // Children are owned through the parent's subkeys, so the link back up is weak; a shared_ptr
    // here would form a cycle. Roots have an empty parent.
    std::weak_ptr<Key> parent;
    Root hive = Root::LocalMachine;
    // The roots are 0, SOFTWARE is 1 and Classes is 2; create adds the number of path components
    // to this and refuses totals above kMaxKeyDepth.
    uint32_t depth = 0;
    bool deleted = false;
    bool fixed = false;  // predefined keys and HKLM\SOFTWARE(\Classes): never deleted

    std::vector<KeyPtr> subkeys;  // sorted by folded
    std::vector<Value> values;    // insertion order
    // Holds an index into values, so every erase from values has to renumber it. std::less<> lets
    // find take any string-like key.
    std::map<std::string, size_t, std::less<>> value_index;  // folded name -> position

    // Needs subkeys sorted by folded. Both find and create use it, and create inserts at the
    // returned position, which keeps that order.
    std::vector<KeyPtr>::iterator lower(std::string_view f) {
        return std::lower_bound(subkeys.begin(), subkeys.end(), f,
                                [](const KeyPtr& k, std::string_view v) { return k->folded < v; });
    }
    // Returns nullptr when no subkey has this name under any casing.
    KeyPtr find(std::string_view component) {
        std::string f = fold(component);
        auto it = lower(f);
        return it != subkeys.end() && (*it)->folded == f ? *it : nullptr;
    }
};

namespace {

// Releases a removed subtree's contents at once; handles still holding any
// of its keys only see ERROR_KEY_DELETED from now on.
void mark_deleted(Key& key) {
    // Recursion depth is bounded by kMaxKeyDepth. The Key objects themselves stay alive for as
    // long as handles hold them; only their contents go.
    for (const KeyPtr& sub : key.subkeys) mark_deleted(*sub);
    key.subkeys.clear();
    key.values.clear();
    key.value_index.clear();
    key.deleted = true;
}

// Splits a relative key path into components. Trailing backslashes are
// accepted as on Windows; leading or doubled ones are not.
uint32_t split_path(std::string_view path, std::vector<std::string_view>& out) {
    out.clear();
    // Any longer path cannot be valid: 512 components of at most 1020 bytes plus a separator each
    // come to 522752 bytes. Such a path is refused before it is scanned.
    if (path.size() > kMaxKeyDepth * (kMaxKeyNameChars * 4 + 1)) return ERROR_INVALID_PARAMETER;
    if (!path.empty() && path.front() == '\\') return ERROR_BAD_PATHNAME;
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    while (!path.empty()) {
        size_t sep = path.find('\\');
        std::string_view part = path.substr(0, sep);
        // An empty part can only come from a doubled backslash, as in "A\\B".
        if (part.empty()) return ERROR_BAD_PATHNAME;
        if (!within_chars(part, kMaxKeyNameChars) || has_forbidden_char(part))
            return ERROR_INVALID_PARAMETER;
        out.push_back(part);
        // Checked as each component is added, so a path that is far too deep stops being scanned
        // early.
        if (out.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
        path = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
    }
    return ERROR_SUCCESS;
}

// Only builds the node; the caller must insert it into the parent's subkeys at its sorted
// position.
KeyPtr make_key(std::string_view name, Root hive, uint32_t depth, const KeyPtr& parent) {
    auto k = std::make_shared<Key>();
    k->name = std::string(name);
    k->folded = fold(name);
    k->hive = hive;
    k->depth = depth;
    k->parent = parent;
    return k;
}

}  // namespace

// hives is indexed by hive_index. classes is the same object as the Classes child under HKLM's
// SOFTWARE. dirty holds one flag per persisted hive.
struct Registry::Impl {
    std::array<KeyPtr, 3> hives;  // HKLM, HKU, HKCU
    KeyPtr classes;               // HKLM\SOFTWARE\Classes, also HKEY_CLASSES_ROOT
    std::array<bool, 3> dirty{};

    void touch(const Key& key) { dirty[hive_index(key.hive)] = true; }

    // Resolves base\subpath to an existing key.
    uint32_t lookup(const KeyPtr& base, std::string_view subpath, KeyPtr& out) const {
        // An empty subpath yields base itself. A component that is missing anywhere along the path
        // gives ERROR_FILE_NOT_FOUND, and out is left unchanged.
        if (!base) return ERROR_INVALID_PARAMETER;
        if (base->deleted) return ERROR_KEY_DELETED;
        std::vector<std::string_view> parts;
        if (uint32_t e = split_path(subpath, parts)) return e;
        KeyPtr k = base;
        for (std::string_view part : parts) {
            k = k->find(part);
            if (!k) return ERROR_FILE_NOT_FOUND;
        }
        out = std::move(k);
        return ERROR_SUCCESS;
    }
};

// Builds the fixed skeleton. Each parent gets a single child, so push_back keeps subkeys sorted
// without a search.
Registry::Registry() : impl_(std::make_unique<Impl>()) {
    const Root roots[] = {Root::LocalMachine, Root::Users, Root::CurrentUser};
    for (Root r : roots) {
        KeyPtr k = make_key(root_name(r), r, 0, nullptr);
        k->fixed = true;
        impl_->hives[hive_index(r)] = k;
    }
    // Slot 0 is LocalMachine under hive_index.
    KeyPtr hklm = impl_->hives[0];
    KeyPtr software = make_key("SOFTWARE", Root::LocalMachine, 1, hklm);
    software->fixed = true;
    hklm->subkeys.push_back(software);
    impl_->classes = make_key("Classes", Root::LocalMachine, 2, software);
    impl_->classes->fixed = true;
    software->subkeys.push_back(impl_->classes);
}

Registry::~Registry() = default;

KeyPtr Registry::root(Root root) const {
    // Keys created under HKEY_CLASSES_ROOT therefore land under HKLM\SOFTWARE\Classes with hive
    // LocalMachine.
    if (root == Root::ClassesRoot) return impl_->classes;
    return impl_->hives[hive_index(root)];
}

uint32_t Registry::open(const KeyPtr& base, std::string_view subpath, KeyPtr& out) const {
    return impl_->lookup(base, subpath, out);
}

uint32_t Registry::create(const KeyPtr& base, std::string_view subpath, KeyPtr& out,
                          bool* created) {
    // Cleared first so that every error return leaves the caller seeing false.
    if (created) *created = false;
    if (!base) return ERROR_INVALID_PARAMETER;
    if (base->deleted) return ERROR_KEY_DELETED;
    std::vector<std::string_view> parts;
    // Validate the whole path first so a bad component creates nothing.
    if (uint32_t e = split_path(subpath, parts)) return e;
    // Checked before anything is made. For example, base Classes (depth 2) plus 511 components
    // gives 513 > 512, which is refused, and the tree stays untouched.
    if (base->depth + parts.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    KeyPtr k = base;
    bool made = false;
    for (std::string_view part : parts) {
        std::string f = fold(part);
        auto it = k->lower(f);
        if (it != k->subkeys.end() && (*it)->folded == f) {
            k = *it;
            // A new key has no subkeys, so every component after the first new one is new as well.
            // made therefore ends true exactly when something was created, and only then is the
            // hive marked dirty.
            made = false;
        } else {
            KeyPtr sub = make_key(part, k->hive, k->depth + 1, k);
            k->subkeys.insert(it, sub);
            k = std::move(sub);
            made = true;
        }
    }
    if (made) impl_->touch(*k);
    if (created) *created = made;
    out = std::move(k);
    return ERROR_SUCCESS;
}

uint32_t Registry::query_value(const KeyPtr& key, std::string_view name, Value& out) const {
    if (!key) return ERROR_INVALID_PARAMETER;
    if (key->deleted) return ERROR_KEY_DELETED;
    // Found by folded name: "installdir" finds a value stored as "InstallDir".
    auto it = key->value_index.find(fold(name));
    if (it == key->value_index.end()) return ERROR_FILE_NOT_FOUND;
    out = key->values[it->second];
    return ERROR_SUCCESS;
}

uint32_t Registry::set_value(const KeyPtr& key, std::string_view name, uint32_t type,
                             std::span<const uint8_t> data) {
    if (!key) return ERROR_INVALID_PARAMETER;
    if (key->deleted) return ERROR_KEY_DELETED;
    // All limits are checked before anything changes, so a refused call leaves the key and its
    // dirty flag as they were.
    if (!within_chars(name, kMaxValueNameChars) || has_forbidden_char(name) ||
        data.size() > kMaxValueDataBytes)
        return ERROR_INVALID_PARAMETER;
    std::string f = fold(name);
    auto it = key->value_index.find(f);
    if (it != key->value_index.end()) {
        // Windows keeps the spelling the value was created with.
        Value& v = key->values[it->second];
        // Rewriting an identical type and data returns early, so the hive is not marked dirty.
        // Otherwise the value is updated in place and keeps its position.
        if (v.type == type && std::equal(v.data.begin(), v.data.end(), data.begin(), data.end()))
            return ERROR_SUCCESS;
        v.type = type;
        v.data.assign(data.begin(), data.end());
    } else {
        key->values.push_back(Value{std::string(name), type, {data.begin(), data.end()}});
        // The new value is the last element, so its position is size - 1.
        key->value_index.emplace(std::move(f), key->values.size() - 1);
    }
    impl_->touch(*key);
    return ERROR_SUCCESS;
}

uint32_t Registry::delete_value(const KeyPtr& key, std::string_view name) {
    if (!key) return ERROR_INVALID_PARAMETER;
    if (key->deleted) return ERROR_KEY_DELETED;
    auto it = key->value_index.find(fold(name));
    if (it == key->value_index.end()) return ERROR_FILE_NOT_FOUND;
    size_t pos = it->second;
    key->value_index.erase(it);
    // The erase shifts every later value down by one, and the loop below mirrors that in the
    // index. With A, B, C at 0, 1, 2, deleting B moves C from 2 to 1.
    key->values.erase(key->values.begin() + static_cast<std::ptrdiff_t>(pos));
    for (auto& [n, i] : key->value_index)
        if (i > pos) --i;
    impl_->touch(*key);
    return ERROR_SUCCESS;
}

namespace {

uint32_t unlink_key(const KeyPtr& target) {
    KeyPtr parent = target->parent.lock();
    if (!parent) return ERROR_ACCESS_DENIED;  // only roots have no parent, and they are fixed
    auto it = parent->lower(target->folded);
    // Erases the entry only if it is this very key object.
    if (it != parent->subkeys.end() && *it == target) parent->subkeys.erase(it);
    mark_deleted(*target);
    return ERROR_SUCCESS;
}

}  // namespace

uint32_t Registry::delete_key(const KeyPtr& base, std::string_view subpath) {
    KeyPtr target;
    if (uint32_t e = impl_->lookup(base, subpath, target)) return e;
    // Like RegDeleteKey, a key with subkeys is refused; delete_tree is the call that removes whole
    // subtrees.
    if (target->fixed || !target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // The target's own hive is the one dirtied; for a key reached through HKEY_CLASSES_ROOT that
    // is LocalMachine.
    Root hive = target->hive;
    uint32_t e = unlink_key(target);
    if (e == ERROR_SUCCESS) impl_->dirty[hive_index(hive)] = true;
    return e;
}

uint32_t Registry::delete_tree(const KeyPtr& base, std::string_view subpath) {
    KeyPtr target;
    if (uint32_t e = impl_->lookup(base, subpath, target)) return e;
    // Fixed keys are only ever ancestors of other fixed keys, so checking the
    // target is enough to keep them all.
    if (target->fixed) return ERROR_ACCESS_DENIED;
    Root hive = target->hive;
    uint32_t e = unlink_key(target);
    if (e == ERROR_SUCCESS) impl_->dirty[hive_index(hive)] = true;
    return e;
}

uint32_t Registry::enum_key(const KeyPtr& key, uint32_t index, std::string& name) const {
    if (!key) return ERROR_INVALID_PARAMETER;
    if (key->deleted) return ERROR_KEY_DELETED;
    // The index counts into the current folded order, so "b" enumerates before "Empty" because "B"
    // < "EMPTY". Deleting or adding subkeys between calls shifts the indexes.
    if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    name = key->subkeys[index]->name;
    return ERROR_SUCCESS;
}

uint32_t Registry::enum_value(const KeyPtr& key, uint32_t index, Value& out) const {
    if (!key) return ERROR_INVALID_PARAMETER;
    if (key->deleted) return ERROR_KEY_DELETED;
    if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    out = key->values[index];
    return ERROR_SUCCESS;
}

std::string Registry::path_of(const KeyPtr& key) const {
    if (!key || key->deleted) return {};
    std::vector<const Key*> chain;
    KeyPtr k = key;
    // Follows the parent links up to a root, whose name is its root_name. A key under Classes
    // therefore reports its path starting from HKEY_LOCAL_MACHINE.
    while (k) {
        chain.push_back(k.get());
        k = k->parent.lock();
    }
    std::string path;
    // Reversed so the root comes first; each name is joined in its first spelling.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '\\';
        path += (*it)->name;
    }
    return path;
}

// ClassesRoot reads and writes the LocalMachine flag through hive_index.
bool Registry::dirty(Root hive) const { return impl_->dirty[hive_index(hive)]; }

void Registry::set_dirty(Root hive, bool dirty) { impl_->dirty[hive_index(hive)] = dirty; }

}  // namespace deskd::reg
