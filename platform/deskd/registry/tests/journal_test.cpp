// The registry journal: what was appended comes back on replay, a write cut
// short by a crash is ignored without losing what came before it, and
// replaying onto hives that already hold the changes changes nothing.
#include "journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "regfile.h"

using namespace deskd::reg;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh mkdtemp directory with the journal file inside it; TearDown removes the
// whole directory.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "journal-test-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        path_ = dir_ / "journal";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A new Journal is opened at offset 0 on each call; the torn-tail test relies on a second call
    // leaving only its own records, so it can measure the first record's size.
    void write(const std::vector<Change>& changes) {
        Journal j;
        std::string err;
        ASSERT_TRUE(j.open(path_, 0, err)) << err;
        for (const Change& c : changes) ASSERT_TRUE(j.append(c, err)) << err;
    }
    std::string contents() const {
        std::ifstream f(path_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Overwrites the journal with raw bytes, to stage cut or damaged files.
    void put(const std::string& bytes) const {
        std::ofstream f(path_, std::ios::binary | std::ios::trunc);
        f << bytes;
    }

    fs::path dir_, path_;
};

// Concatenates the exports of the three persisted hives. Comparing two dumps therefore compares
// every key, value and value order.
std::string dump(const Registry& reg) {
    std::string all, text;
    for (Root r : kHives) {
        EXPECT_EQ(export_text(reg, root_name(r), text), ERROR_SUCCESS);
        all += text;
    }
    return all;
}

// Stores the text with its terminating NUL, as clients store REG_SZ.
Change set(std::string path, std::string name, std::string text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return Change::set_value(std::move(path), std::move(name), REG_SZ, std::move(data));
}

// A history that deletes, recreates and renames its way through one tree.
const std::vector<Change> kHistory = {
    Change::create_key("HKEY_CURRENT_USER\\Software\\Kept"),
    set("HKEY_CURRENT_USER\\Software\\Kept", "A", "1"),
    set("HKEY_CURRENT_USER\\Software\\Kept\\Sub", "B", "2"),
    set("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.x", "", "classes"),
    Change::delete_tree("HKEY_CURRENT_USER\\Software\\Kept"),
    set("HKEY_CURRENT_USER\\Software\\Kept", "C", "3"),
    set("HKEY_CURRENT_USER\\Software\\Kept", "D", "4"),
    Change::delete_value("HKEY_CURRENT_USER\\Software\\Kept", "C"),
    set("HKEY_CURRENT_USER\\Software\\Kept", "C", "5"),
    Change::import(
        "Windows Registry Editor Version 5.00\n\n[HKEY_USERS\\.DEFAULT\\Imported]\n\"E\"=dword:00000006\n", 1252),
};

TEST_F(JournalTest, ReplayGivesWhatWasApplied) {
    Registry live;
    // live receives the changes directly and serves as the reference.
    for (const Change& c : kHistory) ASSERT_EQ(apply_change(c, live), ERROR_SUCCESS);
    write(kHistory);

    Registry replayed;
    ReplayResult r = replay_journal(path_, replayed);
    EXPECT_EQ(r.applied, kHistory.size());
    EXPECT_EQ(r.ignored_bytes, 0u);
    // With nothing torn, every byte of the file counts as kept.
    EXPECT_EQ(r.kept_bytes, fs::file_size(path_));
    EXPECT_EQ(dump(replayed), dump(live));

    // Hives saved at any point of the history, then the whole journal replayed
    // on top of them (a crash between saving the hives and emptying the journal).
    for (size_t saved = 0; saved <= kHistory.size(); ++saved) {
        Registry hives;
        for (size_t i = 0; i < saved; ++i) apply_change(kHistory[i], hives);
        replay_journal(path_, hives);
        EXPECT_EQ(dump(hives), dump(live)) << "hives saved after " << saved << " changes";
    }

    Registry none;
    // A journal that does not exist replays as nothing, with no error.
    EXPECT_EQ(replay_journal(dir_ / "missing", none).applied, 0u);
    EXPECT_TRUE(replay_journal(dir_ / "missing", none).error.empty());
}

TEST_F(JournalTest, TornOrDamagedTailIsIgnoredAndCutBeforeTheNextAppend) {
    write({set("HKEY_CURRENT_USER\\T", "first", "1"), set("HKEY_CURRENT_USER\\T", "second", "2")});
    const std::string whole = contents();
    write({set("HKEY_CURRENT_USER\\T", "first", "1")});
    const size_t first = contents().size();

    // Every cut inside the second record, and damage to any of its bytes.
    for (size_t cut = first + 1; cut < whole.size(); ++cut) {
        std::string bytes = whole.substr(0, cut);
        for (int damaged = 0; damaged < 2; ++damaged) {
            if (damaged) {
                bytes = whole;
                // Flips bit 0x20 of one byte of the second record, since cut is at least first +
                // 1, while the file keeps its full length.
                bytes[cut] = static_cast<char>(bytes[cut] ^ 0x20);
            }
            put(bytes);
            Registry reg;
            ReplayResult r = replay_journal(path_, reg);
            ASSERT_EQ(r.applied, 1u) << "cut at " << cut << " damaged " << damaged;
            EXPECT_EQ(r.kept_bytes, first);
            // Everything after the first record is dropped, whether it was cut short or damaged.
            EXPECT_EQ(r.ignored_bytes, bytes.size() - first);

            // Appending after the sound records keeps the new record readable.
            Journal j;
            std::string err;
            // Opening at kept_bytes puts the new record right after the sound one. Replay then
            // finds two records and never sees "second".
            ASSERT_TRUE(j.open(path_, r.kept_bytes, err)) << err;
            ASSERT_TRUE(j.append(set("HKEY_CURRENT_USER\\T", "third", "3"), err)) << err;
            Registry again;
            EXPECT_EQ(replay_journal(path_, again).applied, 2u);
            Value v;
            KeyPtr k;
            ASSERT_EQ(again.open(again.root(Root::CurrentUser), "T", k), ERROR_SUCCESS);
            EXPECT_EQ(again.query_value(k, "third", v), ERROR_SUCCESS);
            EXPECT_EQ(again.query_value(k, "second", v), ERROR_FILE_NOT_FOUND);
        }
    }
}

TEST_F(JournalTest, ResetEmptiesAndRemoveDeletes) {
    Journal j;
    std::string err;
    ASSERT_TRUE(j.open(path_, 0, err)) << err;
    ASSERT_TRUE(j.append(set("HKEY_CURRENT_USER\\T", "a", "1"), err));
    EXPECT_GT(j.size(), 0u);
    // After reset the file is empty and still accepts appends, which replay reads.
    ASSERT_TRUE(j.reset(err)) << err;
    EXPECT_EQ(fs::file_size(path_), 0u);
    ASSERT_TRUE(j.append(set("HKEY_CURRENT_USER\\T", "b", "2"), err));
    Registry reg;
    EXPECT_EQ(replay_journal(path_, reg).applied, 1u);
    j.remove();
    EXPECT_FALSE(fs::exists(path_));
}

}  // namespace
