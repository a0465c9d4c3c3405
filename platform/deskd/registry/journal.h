#pragma once
// The registry's journal: every change the server acknowledges is appended
// to it before the reply goes out, so a server that is killed loses nothing
// it confirmed. The hives (.reg files) stay the form a person reads; the
// server folds the journal into them at most a second after a change and at
// a clean stop, and then empties it. At start the journal is replayed on top
// of the hives.
//
// A record is [length u32][CRC-32 of the payload u32][payload], little-endian.
// Replay stops at the first record that is cut short or fails its check: that
// is the write a crash of the computer interrupted.
//
// Changes are replayed blindly (a value is set whatever the key held, a
// deleted key is deleted with what is below it), so replaying a journal onto
// hives that already hold some or all of its changes gives the same registry.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "registry.h"

namespace deskd::reg {

struct Change {
    enum class Kind : uint8_t {
        CreateKey = 1,   // path
        SetValue = 2,    // path, name, type, data
        DeleteValue = 3, // path, name
        DeleteTree = 4,  // path
        Import = 5,      // text: a .reg file applied whole
    };
    Kind kind = Kind::CreateKey;
    std::string path;  // full key path with its stored spelling; the text for Import
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;

    static Change create_key(std::string path) { return {Kind::CreateKey, std::move(path), {}, 0, {}}; }
    static Change set_value(std::string path, std::string name, uint32_t type,
                            std::vector<uint8_t> data) {
        return {Kind::SetValue, std::move(path), std::move(name), type, std::move(data)};
    }
    static Change delete_value(std::string path, std::string name) {
        return {Kind::DeleteValue, std::move(path), std::move(name), 0, {}};
    }
    static Change delete_tree(std::string path) { return {Kind::DeleteTree, std::move(path), {}, 0, {}}; }
    // `type` holds the code page a UTF-16 file's text became (0: UTF-8).
    static Change import(std::string text, uint32_t code_page) {
        return {Kind::Import, std::move(text), {}, code_page, {}};
    }
};

// Applies one change to the registry, as replay does.
uint32_t apply_change(const Change& change, Registry& registry);

struct ReplayResult {
    size_t applied = 0;
    size_t kept_bytes = 0;     // length of the sound records from the start of the file
    size_t ignored_bytes = 0;  // after them: a torn or damaged tail
    std::string error;         // the file could not be read
};

// Applies every sound record of the journal at `path` (none when it does not exist).
ReplayResult replay_journal(const std::filesystem::path& path, Registry& registry);

class Journal {
public:
    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Opens the journal for appending, cutting it to `keep` bytes (what a
    // replay found sound), so that new records never follow a torn one.
    [[nodiscard]] bool open(const std::filesystem::path& path, size_t keep, std::string& error);
    bool is_open() const { return fd_ >= 0; }
    // One write of one record. On failure the file is cut back to what it
    // held, so no half record stays behind.
    [[nodiscard]] bool append(const Change& change, std::string& error);
    // Empties the journal once its changes are in the hives.
    [[nodiscard]] bool reset(std::string& error);
    // Closes it and removes the file (after a clean stop saved the hives).
    void remove();
    size_t size() const { return size_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    size_t size_ = 0;
    std::string buffer_;  // kept: one record is encoded per change
};

}  // namespace deskd::reg
