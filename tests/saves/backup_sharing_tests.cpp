// Backups store a file only once when it did not change, never share storage
// with the live save, and a restore refuses a backup that is not what it
// recorded.
#include "save_fixtures.hpp"
#include "saves/backups.hpp"
#include "saves/tree.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

using namespace testing_support;
using namespace save_fixtures;

namespace {

constexpr uint64_t kNow = 1700000000;

struct Inode {
    dev_t device;
    ino_t inode;
    auto operator<=>(const Inode&) const = default;
};

std::set<Inode> inodes_below(const fs::path& folder) {
    std::set<Inode> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out.insert({st.st_dev, st.st_ino});
    }
    return out;
}

// Bytes the folder takes on the disk, a file with several names counted once.
uint64_t space_below(const fs::path& folder) {
    std::set<Inode> seen;
    uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && seen.insert({st.st_dev, st.st_ino}).second)
            bytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

// Bytes that differ from file to file and from piece to piece, so nothing
// below the launcher can make them smaller.
std::string noise(size_t size, uint64_t seed) {
    std::string out(size, '\0');
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < size; i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        for (size_t b = 0; b < 8 && i + b < size; ++b)
            out[i + b] = static_cast<char>(x >> (8 * b));
    }
    return out;
}

std::string newest_id(const Locations& at) {
    return list_backups(at).front().id;
}

} // namespace

TEST(BackupSharing, TenBackupsOfAnUnchangedSaveTakeTheSpaceOfOne) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    const fs::path slot = at.port_savedata() / kSlotA;
    // 200 MB in forty files of 5 MB, and a few small ones.
    for (int i = 0; i < 40; ++i)
        write_text(slot / ("DATA" + std::to_string(i)), noise(5 << 20, i));
    write_files(slot, {{"STATE", "state"}, {"SUB/small", "s"}});

    uint64_t one = 0;
    for (uint64_t n = 0; n < 10; ++n) {
        const auto made = create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::With,
                                        "manual", kNow + n);
        ASSERT_TRUE(made && *made) << (made ? "none" : made.error());
        EXPECT_EQ((*made)->size, 40u * (5 << 20) + 6);
        if (n == 0)
            one = space_below(at.backups);
    }
    ASSERT_EQ(list_backups(at).size(), 10u);
    EXPECT_LE(space_below(at.backups), one + one / 10);

    // No backup shares a file with the save the game writes in place.
    const auto live = inodes_below(at.port_savedata());
    for (const auto& inode : inodes_below(at.backups))
        EXPECT_FALSE(live.contains(inode));
    // Each backup holds the save's bytes.
    EXPECT_EQ(digest(at.backups / newest_id(at) / "savedata" / kSlotA, "s"), digest(slot, "s"));
}

// The stamp that spares reading an untouched file must never spare reading a
// changed one: written in place at the same size with its time set back, or
// replaced by a file of the same bytes.
TEST(BackupSharing, AChangedFileIsStoredAgainAndTheSameBytesAreShared) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    const fs::path slot = at.port_savedata() / kSlotA;
    write_files(slot, {{"DATA", "one"}, {"KEEP", "kept"}, {"SAME", "same"}});
    const auto backup = [&](uint64_t now) {
        const auto made =
            create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::With, "manual", now);
        EXPECT_TRUE(made && *made);
        return at.backups / (*made)->id / "savedata" / kSlotA;
    };
    const fs::path first = backup(kNow);

    const auto time = fs::last_write_time(slot / "DATA");
    write_text(slot / "DATA", "two");
    fs::last_write_time(slot / "DATA", time);
    write_text(slot / "SAME.new", "same");
    fs::rename(slot / "SAME.new", slot / "SAME");
    const fs::path second = backup(kNow + 1);

    EXPECT_EQ(read_text(second / "DATA"), "two");
    EXPECT_EQ(read_text(first / "DATA"), "one");
    EXPECT_EQ(fs::hard_link_count(second / "DATA"), 1u);
    // Equal bytes are shared whichever way the file system shares them.
    for (const char* name : {"KEEP", "SAME"}) {
        EXPECT_EQ(read_text(second / name), read_text(first / name)) << name;
        EXPECT_TRUE(fs::equivalent(first / name, second / name) ||
                    fs::hard_link_count(second / name) == 1)
            << name;
    }
    // An automatic backup sees the change the same way.
    ASSERT_TRUE(backup_before_play(at, 5, kNow + 2).value());
    EXPECT_FALSE(backup_before_play(at, 5, kNow + 3).value());
    write_text(slot / "KEEP", "kepT");
    fs::last_write_time(slot / "KEEP", time);
    EXPECT_TRUE(backup_before_play(at, 5, kNow + 4).value());
}

TEST(BackupSharing, ADamagedBackupIsShownAndRefusedAndTheSaveStays) {
    struct Damage {
        const char* what;
        std::function<void(const fs::path& slot)> damage;
        const char* reason; ///< in the refusal
        bool seen_in_listing;
    };
    const std::vector<Damage> damages = {
        {"a byte changed", [](const fs::path& s) { write_text(s / "DATA", "12X4"); },
         "savedata/NPQR47213-SLOT1/DATA is not the file that was saved", false},
        {"cut short", [](const fs::path& s) { write_text(s / "DATA", "12"); },
         "savedata/NPQR47213-SLOT1/DATA is not the file that was saved", true},
        {"a file gone", [](const fs::path& s) { fs::remove(s / "DATA"); },
         "savedata/NPQR47213-SLOT1/DATA is missing", true},
        {"a file added", [](const fs::path& s) { write_text(s / "EXTRA", "x"); },
         "savedata/NPQR47213-SLOT1/EXTRA was not in the backup when it was made", false},
    };
    for (const auto& [what, damage, reason, seen_in_listing] : damages) {
        SCOPED_TRACE(what);
        TempDir temp;
        const Locations at = locations_in(temp.path());
        write_files(at.port_savedata() / kSlotA, {{"DATA", "1234"}, {"STATE", "s"}});
        const auto made =
            create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::With, "manual", kNow);
        ASSERT_TRUE(made && *made);
        const std::string id = (*made)->id;
        write_files(at.port_savedata() / kSlotA, {{"DATA", "live"}});
        damage(at.backups / id / "savedata" / kSlotA);
        const auto before = snapshot(temp.path());

        EXPECT_EQ(restore_backup(at, id, std::nullopt, kNow + 1).error(),
                  id + ": the backup is damaged (" + reason + "); nothing was restored");
        EXPECT_EQ(snapshot(temp.path()), before); // not even a safety backup

        auto listed = list_backups(at);
        note_damage(at, listed);
        EXPECT_EQ(listed.front().damaged.empty(), !seen_in_listing);
        EXPECT_EQ(to_json(listed.front()).contains("damaged"), seen_in_listing);
        EXPECT_FALSE(to_json(listed.front()).contains("files"));
    }
}

// Backups made before files were recorded are restored as they are.
TEST(BackupSharing, ABackupWithoutARecordRestoresAsBefore) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    write_files(at.port_savedata() / kSlotA, {{"DATA", "old"}});
    const auto made =
        create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::With, "manual", kNow);
    ASSERT_TRUE(made && *made);
    const fs::path record = at.backups / (*made)->id / "backup.json";
    Json json = Json::parse(read_text(record));
    json.erase("files");
    write_text(record, json.dump(2));
    write_text(at.backups / (*made)->id / "savedata" / kSlotA / "DATA", "edited by hand");
    write_files(at.port_savedata() / kSlotA, {{"DATA", "new"}});

    ASSERT_TRUE(restore_backup(at, (*made)->id, std::nullopt, kNow + 1));
    EXPECT_EQ(read_text(at.port_savedata() / kSlotA / "DATA"), "edited by hand");
}
