/*
 * Exercises the save backup operations against folders laid out by locations_in in a fresh
 * TempDir: create_backup, list_backups, backup_dir, delete_backup, restore_backup, delete_slot,
 * backup_before_play and sweep_backup_leftovers. Each operation takes the current time as an
 * argument, so backup ids and "created" stamps follow from the numbers the tests pass. Results are
 * checked through backup.json records, snapshots of file contents and exact error strings.
 * Listings come newest first, and several tests lean on that order through the helpers.
 */
#include "save_fixtures.hpp"
#include "saves/backups.hpp"
#include "saves/tree.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <utime.h>

using namespace testing_support;
using namespace save_fixtures;

namespace {

// Given as the clock to most operations, it yields the id prefix 20231114-221320 seen in the tests
// below.
constexpr uint64_t kNow = 1700000000; // 2023-11-14 22:13:20 UTC

// Keeps the order list_backups returned, so comparisons also check the listing order.
std::vector<std::string> ids(const std::vector<BackupMeta>& backups) {
    std::vector<std::string> out;
    for (const auto& meta : backups)
        out.push_back(meta.id);
    return out;
}

// Lists afresh on each call and matches the reason exactly. "before-play" therefore counts only
// automatic backups, leaving manual and before-restore ones out.
std::vector<std::string> ids_with_reason(const Locations& at, std::string_view reason) {
    std::vector<std::string> out;
    for (const auto& meta : list_backups(at)) {
        if (meta.reason == reason)
            out.push_back(meta.id);
    }
    return out;
}

} // namespace

// A port backup records user "00000001" even though "ignored" was passed, so the user argument
// plays no part on the port side. Size is the sum of the copied files: PARAM.SFO plus DATA "1234"
// (4), slot B's "x" (1) and TROP.DAT "t" (1), giving sfo_size + 6. Slot B has no PARAM.SFO and
// gets an empty label.
TEST(Backups, CreateWritesAWholeBackupUnderAFreeName) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    port_slot(at.port_savedata() / kSlotA, "Vesperun", {{"DATA", "1234"}});
    write_files(at.port_savedata() / kSlotB, {{"DATA", "x"}});
    write_files(at.port_trophies(), {{"TROP.DAT", "t"}});

    const auto made =
        create_backup(at, Side::Port, "ignored", std::nullopt, Trophies::With, "manual", kNow);
    ASSERT_TRUE(made && *made) << (made ? "none" : made.error());
    const fs::path folder = at.backups / "20231114-221320-port-manual";
    const auto sfo_size = fs::file_size(at.port_savedata() / kSlotA / "PARAM.SFO");
    // The description as it always was, then what the backup recorded of each
    // file: its hash, its size and the stamp of the save file it came from.
    Json record = Json::parse(read_text(folder / "backup.json"));
    // The per-file record is split off so that the rest can be compared to the fixed layout. Its
    // keys are paths relative to the backup folder, one for each of the four copied files.
    const Json files = record["files"];
    record.erase("files");
    EXPECT_EQ(record.dump(2) + "\n", R"({
  "id": "20231114-221320-port-manual",
  "created": 1700000000,
  "reason": "manual",
  "source": "port",
  "user": "00000001",
  "slots": [
    "NPQR47213-SLOT1",
    "NPQR47213-SLOT2"
  ],
  "trophies": true,
  "size": )" + std::to_string(sfo_size + 6) + R"(,
  "labels": {
    "NPQR47213-SLOT1": "Chapter",
    "NPQR47213-SLOT2": ""
  }
}
)");
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files["savedata/NPQR47213-SLOT1/DATA"]["hash"], hash_text(fnv1a64("1234")));
    EXPECT_EQ(files["trophies/TROP.DAT"]["size"], 1);
    EXPECT_TRUE(files["savedata/NPQR47213-SLOT2/DATA"]["seen"].is_string());
    // backup.json is the only file beyond the copies, so no extra or staging file is left inside
    // the backup.
    auto copied = *snapshot(folder);
    copied.erase("backup.json");
    EXPECT_EQ(copied, (Files{{"savedata/NPQR47213-SLOT1/DATA", "1234"},
                             {"savedata/NPQR47213-SLOT1/PARAM.SFO",
                              read_text(at.port_savedata() / kSlotA / "PARAM.SFO")},
                             {"savedata/NPQR47213-SLOT2/DATA", "x"},
                             {"trophies/TROP.DAT", "t"}}));

    // The same second again; named slots that do not exist are passed over.
    const auto again =
        create_backup(at, Side::Port, kPortUser, std::vector<std::string>{kSlotB, "NPQR47213-GONE"},
                      Trophies::Without, "manual", kNow);
    // A second backup in the same second with the same reason gets "-2" appended. The listing puts
    // it first, ahead of the base name, because equal times are ordered by the later name.
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->id, "20231114-221320-port-manual-2");
    EXPECT_EQ((*again)->slots, std::vector<std::string>{kSlotB});
    EXPECT_FALSE((*again)->trophies);
    EXPECT_EQ(ids(list_backups(at)), (std::vector<std::string>{"20231114-221320-port-manual-2",
                                                               "20231114-221320-port-manual"}));

    // Nothing to copy, or a refusal: nothing is written.
    const auto nothing =
        create_backup(at, Side::Port, kPortUser, std::vector<std::string>{"NPQR47213-GONE"},
                      Trophies::Without, "manual", kNow);
    // "Nothing to copy" is a success holding no backup, while an invalid slot name is an error;
    // the caller must tell the two apart.
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(*nothing);
    EXPECT_EQ(create_backup(at, Side::Port, kPortUser, std::vector<std::string>{"../x"},
                            Trophies::Without, "manual", kNow)
                  .error(),
              R"("../x": not an Vesperun save folder)");
    // An RPCS3 user folder that exists but holds no saves also yields no backup.
    fs::create_directories(at.rpcs3_home / "00000001");
    EXPECT_FALSE(
        *create_backup(at, Side::Rpcs3, "00000001", std::nullopt, Trophies::With, "manual", kNow));
    EXPECT_EQ(list_backups(at).size(), 2u);
    // Seven files: the first backup's four copies plus its record, and the second's one copy plus
    // its record.
    EXPECT_EQ(snapshot(at.backups)->size(), 7u); // two backups, no staging left
}

// The listing skips hidden names, names containing a dot and records that do not parse. "bare" is
// listed under its folder name, not the id in its record, with defaults for every missing member.
// "evil" is listed despite its escaping slot path. evil and bare both have created 0, so the later
// name comes first.
TEST(Backups, ListingAndLookupSkipWhatIsNotABackup) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    write_files(at.port_savedata() / kSlotA, {{"DATA", "1"}});
    ASSERT_TRUE(
        create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::Without, "manual", kNow));
    const std::string real = "20231114-221320-port-manual";
    write_text(at.backups / ".20240105-093000-port-manual.partial/backup.json",
               R"({"created": 1800000000})");
    write_text(at.backups / "has.dot/backup.json", R"({"created": 1800000000})");
    write_text(at.backups / "broken/backup.json", "{");
    write_text(at.backups / "bare/backup.json", R"({"reason": "manual", "id": "other"})");
    write_text(at.backups / "evil/backup.json", R"({"slots": ["../../elsewhere"]})");

    const auto listed = list_backups(at);
    EXPECT_EQ(ids(listed), (std::vector<std::string>{real, "evil", "bare"}));
    EXPECT_EQ(to_json(listed[2]), Json::parse(R"({"id": "bare", "created": 0, "reason": "manual",
        "source": "port", "user": "", "slots": [], "trophies": false, "size": 0,
        "labels": {}})"));

    // Names with a path separator or a leading dot are refused before the disk is read. Folders
    // that are missing or broken give path-prefixed errors, and a record whose slot names leave
    // the folder is refused too.
    EXPECT_EQ(backup_dir(at.backups, "../x").error(), R"("../x": not a backup)");
    EXPECT_EQ(backup_dir(at.backups, ".hidden").error(), R"(".hidden": not a backup)");
    EXPECT_EQ(backup_dir(at.backups, "missing").error(),
              (at.backups / "missing").string() + ": No such file or directory");
    EXPECT_TRUE(backup_dir(at.backups, "broken")
                    .error()
                    .starts_with((at.backups / "broken").string() + ": "));
    EXPECT_EQ(backup_dir(at.backups, "evil").error(),
              R"("../../elsewhere": not an Vesperun save folder)");

    // Deletion goes through a ".<id>.deleting" name, which must not remain afterwards.
    ASSERT_TRUE(delete_backup(at, real));
    EXPECT_FALSE(fs::exists(at.backups / real));
    EXPECT_FALSE(fs::exists(at.backups / ("." + real + ".deleting")));
    EXPECT_EQ(ids(list_backups(at)), (std::vector<std::string>{"evil", "bare"}));
}

// Before overwriting anything, restore backs up only what it is about to replace, with reason
// "before-restore". Restoring one slot covers that slot and no trophies. Restoring everything also
// covers trophies, but only the slots that exist live. When slot B is removed first, the safety
// backup holds slot A alone while slot B is still restored.
TEST(Backups, RestoreMakesASafetyBackupFirst) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    write_files(at.port_savedata() / kSlotA, {{"DATA", "v1"}});
    write_files(at.port_savedata() / kSlotB, {{"DATA", "b1"}});
    write_files(at.port_trophies(), {{"TROP.DAT", "t1"}});
    const auto saved =
        create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::With, "manual", 1000);
    ASSERT_TRUE(saved && *saved);
    const std::string id = (*saved)->id;
    write_files(at.port_savedata() / kSlotA, {{"DATA", "v2"}});
    write_files(at.port_trophies(), {{"TROP.DAT", "t2"}});

    // One slot: the trophies stay as they are.
    const auto one = restore_backup(at, id, std::string(kSlotA), 2000);
    ASSERT_TRUE(one) << one.error();
    EXPECT_EQ(one->slots, std::vector<std::string>{kSlotA});
    ASSERT_TRUE(one->backup);
    EXPECT_EQ(one->backup->reason, "before-restore");
    EXPECT_FALSE(one->backup->trophies);
    EXPECT_EQ(read_text(at.backups / one->backup->id / "savedata" / kSlotA / "DATA"), "v2");
    EXPECT_EQ(read_text(at.port_savedata() / kSlotA / "DATA"), "v1");
    EXPECT_EQ(read_text(at.port_trophies() / "TROP.DAT"), "t2");

    // Everything: the slots and the trophies.
    fs::remove_all(at.port_savedata() / kSlotB);
    const auto all = restore_backup(at, id, std::nullopt, 3000);
    ASSERT_TRUE(all) << all.error();
    EXPECT_EQ(all->slots, (std::vector<std::string>{kSlotA, kSlotB}));
    EXPECT_TRUE(all->backup->trophies);
    EXPECT_EQ(all->backup->slots, std::vector<std::string>{kSlotA});
    EXPECT_EQ(read_text(at.port_savedata() / kSlotB / "DATA"), "b1");
    EXPECT_EQ(read_text(at.port_trophies() / "TROP.DAT"), "t1");

    // Asking for a slot the backup does not hold is an error.
    EXPECT_EQ(restore_backup(at, id, std::string("NPQR47213-OTHER"), 4000).error(),
              "NPQR47213-OTHER: not in backup " + id);

    // An RPCS3 backup whose user folder is gone changes nothing.
    write_files(at.rpcs3_savedata("00000002") / kSlotA, {{"DATA", "r"}});
    const auto rpcs3 =
        create_backup(at, Side::Rpcs3, "00000002", std::nullopt, Trophies::With, "manual", 5000);
    // With the RPCS3 user folder removed, restore fails before any safety backup, so the whole
    // tree snapshot stays equal.
    ASSERT_TRUE(rpcs3 && *rpcs3);
    fs::remove_all(at.rpcs3_home / "00000002");
    const auto before = snapshot(temp.path());
    EXPECT_EQ(restore_backup(at, (*rpcs3)->id, std::nullopt, 6000).error(),
              "RPCS3 user 00000002 not found");
    EXPECT_EQ(snapshot(temp.path()), before);
}

// delete_slot first makes a "before-delete" backup and then removes the slot, leaving the port
// savedata folder empty. A slot name without the slot suffix and a user name that is not an RPCS3
// user folder are both refused.
TEST(Backups, DeleteSlotKeepsACopy) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    write_files(at.port_savedata() / kSlotA, {{"DATA", "keep me"}});
    const auto deleted = delete_slot(at, Side::Port, kPortUser, kSlotA, kNow);
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(deleted->reason, "before-delete");
    EXPECT_EQ(read_text(at.backups / deleted->id / "savedata" / kSlotA / "DATA"), "keep me");
    EXPECT_TRUE(fs::is_empty(at.port_savedata()));

    EXPECT_EQ(delete_slot(at, Side::Port, kPortUser, kSlotA, kNow).error(),
              (at.port_savedata() / kSlotA).string() + ": no save there");
    EXPECT_EQ(delete_slot(at, Side::Port, kPortUser, "NPQR47213", kNow).error(),
              R"("NPQR47213": not an Vesperun save folder)");
    EXPECT_EQ(delete_slot(at, Side::Rpcs3, "1", kSlotA, kNow).error(),
              R"("1": not an RPCS3 user folder)");
}

// backup_before_play takes a keep count and the time. With no saves it succeeds without creating
// the backups folder, and keep 0 makes no backup. It makes one only when the saves or trophies
// changed since the last backup.
TEST(Backups, AutomaticBackupsOnlyWhenSavesChangedAndKeepTheNewest) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    ASSERT_TRUE(backup_before_play(at, 2, 100));
    EXPECT_FALSE(fs::exists(at.backups)); // nothing to back up

    // Returns "" both when no backup was made and on error; an error also fails the expectation
    // inside.
    const auto play = [&](uint32_t keep, uint64_t now) {
        auto made = backup_before_play(at, keep, now);
        EXPECT_TRUE(made) << made.error();
        return made && *made ? (*made)->id : std::string();
    };
    const auto change = [&](std::string text) {
        write_files(at.port_savedata() / kSlotA, {{"DATA", text}});
    };
    change("1");
    EXPECT_EQ(play(0, 1000), ""); // keep 0 turns it off
    EXPECT_NE(play(10, 1000), "");
    EXPECT_EQ(play(10, 2000), ""); // unchanged
    change("2");
    EXPECT_NE(play(10, 3000), "");
    // A manual backup and an older before-restore one are added so that retention can be seen
    // leaving them alone.
    ASSERT_TRUE(
        create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::With, "manual", 3500));
    ASSERT_TRUE(create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::With,
                              "before-restore", 500));
    write_files(at.port_trophies(), {{"TROP.DAT", "new trophy"}});
    EXPECT_NE(play(10, 4000), "");
    ASSERT_EQ(ids_with_reason(at, "before-play").size(), 3u);

    change("3");
    // With keep 2 there are four before-play backups (1000, 3000, 4000, 5000), and the two oldest
    // are removed. The one at 4000 s survives, and its id reads 01:06:40 on the first day of 1970
    // because 4000 s is 1 h 6 min 40 s.
    const std::string newest = play(2, 5000);
    EXPECT_EQ(ids_with_reason(at, "before-play"),
              (std::vector<std::string>{newest, "19700101-010640-port-before-play"}));
    EXPECT_EQ(ids_with_reason(at, "manual").size(), 1u);
    EXPECT_EQ(ids_with_reason(at, "before-restore").size(), 1u);
    // Nothing changed since 5000, so this call makes no backup and the count stays at four.
    EXPECT_EQ(play(2, 6000), "");
    EXPECT_EQ(list_backups(at).size(), 4u);
}

// Retention keeps the newest automatic backups by the time their records
// give, names only breaking ties; the backup a Play has just made is never
// the one it removes, whatever the others' records claim.
TEST(Backups, RetentionKeepsTheBackupJustMadeAndOrdersByRecordedTime) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, uint64_t>> earlier; // id, created
        std::vector<std::string> kept;                         // besides the new one, newest first
    } cases[] = {
        {"a clock that was wrong once",
         {{"29990101-000000-port-before-play", 32503680000},
          {"29990102-000000-port-before-play", 32503766400}},
         {"29990102-000000-port-before-play"}},
        {"a copied folder whose name sorts last",
         {{"20231101-000000-port-before-play", 1698796800}, {"zz-copy", 1000}},
         {"20231101-000000-port-before-play"}},
        {"equal times: the later name wins",
         {{"20231101-000000-port-before-play-a", 1698796800},
          {"20231101-000000-port-before-play-b", 1698796800}},
         {"20231101-000000-port-before-play-b"}},
        {"a record without a time is the oldest",
         {{"29990101-000000-port-before-play", 0},
          {"20231101-000000-port-before-play", 1698796800}},
         {"20231101-000000-port-before-play"}},
    };
    // The records are written by hand with only "created" and "reason". With keep 2, a single
    // earlier backup beside the new one must survive, and which one depends on the recorded times
    // alone. The year-2999 times rank above kNow, yet the new backup is still kept. zz-copy's time
    // of 1000 ranks it below the other backup despite its name, and a time of 0 counts as the
    // oldest.
    for (const auto& c : cases) {
        TempDir temp;
        const Locations at = locations_in(temp.path());
        write_files(at.port_savedata() / kSlotA, {{"DATA", "now"}});
        for (const auto& [id, created] : c.earlier)
            write_text(at.backups / id / "backup.json",
                       Json{{"created", created}, {"reason", "before-play"}}.dump());

        const auto made = backup_before_play(at, 2, kNow);
        ASSERT_TRUE(made && *made) << c.what;
        std::vector<std::string> expected = c.kept;
        const auto left = ids_with_reason(at, "before-play");
        EXPECT_NE(std::ranges::find(left, (*made)->id), left.end()) << c.what;
        // kept never names the new backup, whose id depends on the clock, so the comparison covers
        // only the earlier ones.
        std::erase(expected, (*made)->id);
        std::vector<std::string> others = left;
        std::erase(others, (*made)->id);
        EXPECT_EQ(others, expected) << c.what;
        EXPECT_TRUE(fs::exists(at.backups / (*made)->id / "savedata" / kSlotA / "DATA")) << c.what;
    }
}

// Operations cut short leave their hidden working folders; the next save
// operation takes away those a minute old, and nothing else.
TEST(Backups, LeftoversOfOperationsCutShortAreSwept) {
    TempDir dir;
    const fs::path backups = dir / "backups";
    // Sets both times to 1000000000 seconds, far older than a minute on any current clock.
    const auto age = [](const fs::path& path) {
        const utimbuf long_ago{1000000000, 1000000000};
        ::utime(path.c_str(), &long_ago);
    };
    const auto folder = [&](const std::string& name, bool aged) {
        write_text(backups / name / "savedata/slot/DATA", "x");
        // Ageing is applied after the file is written, because writing inside the folder would
        // update its modification time again.
        if (aged)
            age(backups / name);
    };
    const std::vector<std::pair<std::string, bool>> swept = {
        {".zip-import-1700000000-4242", true},
        {".20240101-000000-manual.partial", true},
        {".20240101-000000-manual.deleting", true},
    };
    // Each of these has contents inside, so surviving the sweep means that nothing below it was
    // removed either.
    const std::vector<std::pair<std::string, bool>> kept = {
        {".zip-import-1700000000-4243", false}, // fresh: an import under way
        {"20240101-000000-manual", true},       // a backup
        {".partial-but-not-ours", true},
        {".hidden", true},
    };
    for (const auto& [name, aged] : swept)
        folder(name, aged);
    for (const auto& [name, aged] : kept)
        folder(name, aged);
    // Links and files at such names are not what the operations make.
    write_text(dir / "elsewhere/DATA", "mine");
    // Neither this link nor its target may be touched by the sweep.
    fs::create_directory_symlink(dir / "elsewhere", backups / ".zip-import-1-2");
    // An aged regular file at a ".partial" name is left as it is.
    write_text(backups / ".x.partial", "a file");
    age(backups / ".x.partial");

    sweep_backup_leftovers(backups);
    for (const auto& [name, aged] : swept)
        EXPECT_FALSE(fs::exists(backups / name)) << name;
    for (const auto& [name, aged] : kept)
        EXPECT_TRUE(fs::exists(backups / name / "savedata/slot/DATA")) << name;
    EXPECT_TRUE(fs::is_symlink(backups / ".zip-import-1-2"));
    EXPECT_EQ(read_text(dir / "elsewhere/DATA"), "mine");
    EXPECT_EQ(read_text(backups / ".x.partial"), "a file");
}
