// The game's entry in Steam's shortcut lists, checked on the bytes other tools
// write: whatever is not ours comes out byte for byte as it went in.
#include "app/text.hpp"
#include "steam/art.hpp"
#include "steam/shortcuts.hpp"
#include "steam/steam_commands.hpp"
#include "steam_fixtures.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;
using namespace steam_fixtures;

namespace {

// Every test below compares against entries built from this one target, so its appid and its
// quoted Exe and StartDir texts are the values our entry must carry.
const steam::Target kTarget =
    steam::make_target("/home/u/data/vesperun1-recomp/steam/play-vesperun");

// Our entry as `add` writes it new, under `key`, with the icon text.
std::string our_entry(std::string_view key, std::string_view icon = "") {
    // The expected bytes are compared whole, so this key order and each default value must match
    // what `add` writes for a new entry; the icon text is the only part a test varies.
    return nested(key, i32("appid", steam::appid(kTarget)) + str("AppName", "Vesperun") +
                           str("Exe", kTarget.exe) + str("StartDir", kTarget.start_dir) +
                           str("icon", icon) + str("ShortcutPath", "") + str("LaunchOptions", "") +
                           i32("IsHidden", 0) + i32("AllowDesktopConfig", 1) +
                           i32("AllowOverlay", 1) + i32("OpenVR", 0) + i32("Devkit", 0) +
                           str("DevkitGameID", "") + i32("DevkitOverrideAppID", 0) +
                           i32("LastPlayTime", 0) + str("FlatpakAppID", "") + nested("tags", ""));
}

// A throwaway account with id "123", whose config folder exists from the start so `add` has a
// place for shortcuts.vdf; the id shows up in the refusal texts checked below as "Steam account
// 123: ".
struct Account {
    TempDir dir;
    // Members start in declaration order, so `dir` already exists when `user` takes its config
    // path from it.
    steam::User user{"123", dir / "config"};
    Account() { fs::create_directories(user.config); }
    fs::path list() const { return user.config / "shortcuts.vdf"; }
    fs::path backup() const { return user.config / "shortcuts.vdf.vesperun1-backup"; }
};

// On failure the error goes into the test output and an empty string comes back, so the comparison
// that follows fails too instead of reading a missing value.
std::string with(const std::string& old) {
    auto out = steam::with_entry(old, kTarget, "");
    EXPECT_TRUE(out) << out.error();
    return out.value_or("");
}

// An unchanged inode shows the file was not replaced by a new one, which equal bytes alone cannot
// prove; the tests use it to check that a list was left untouched.
ino_t inode(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

} // namespace

TEST(SteamShortcuts, target_and_appid) {
    const auto target = steam::make_target("/data/steam/play-vesperun");
    EXPECT_EQ(target.exe, "\"/data/steam/play-vesperun\"");
    EXPECT_EQ(target.start_dir, "\"/data/steam\"");
    // A bare name has no parent folder, so the start dir falls back to the root, still in quotes.
    EXPECT_EQ(steam::make_target("play").start_dir, "\"/\"");
    // CRC-32 of "\"/data/steam/play-vesperun\"Vesperun", top bit set, printed unsigned.
    const uint32_t id = steam::appid(target);
    EXPECT_NE(id & 0x80000000u, 0u);
    // Index 0 is the "p.png" picture and index 3 the "_icon.png"; the artwork tests pass their
    // five images in this same order.
    const auto names = steam::art_names(id);
    EXPECT_EQ(names[0], std::to_string(id) + "p.png");
    EXPECT_EQ(names[3], std::to_string(id) + "_icon.png");
}

// With no list file, `add` writes a whole new file holding only our entry under key "0", plus the
// outermost end byte.
TEST(SteamShortcuts, no_list_yet_gives_the_whole_new_file) {
    Account a;
    ASSERT_TRUE(steam::add(a.user, kTarget, nullptr));
    EXPECT_EQ(read_text(a.list()), nested("shortcuts", our_entry("0")) + '\x08');
    EXPECT_FALSE(fs::exists(a.backup())); // nothing to back up
}

// The cases trace the rule: the new key is the larger of the entry count and one past the largest
// key that reads as a number. "+7" reads as 7, so {"+7","2"} gives 8. A 20-digit key past 64 bits
// is no number, so only the count of two is left. The 64-bit maximum still reads, and one past it
// is written out in full.
TEST(SteamShortcuts, new_entry_takes_a_key_past_every_other) {
    const struct {
        std::vector<std::string> keys;
        std::string expected;
    } cases[] = {
        {{"0", "1", "5"}, "6"},
        {{"a", "b", "c"}, "3"},
        {{"0", "1"}, "2"},
        {{"+7", "2"}, "8"},
        {{"99999999999999999999", "x"}, "2"}, // past 64 bits: not a number
        {{"18446744073709551615"}, "18446744073709551616"},
    };
    for (const auto& c : cases) {
        std::string body;
        for (const auto& key : c.keys)
            body += foreign(key, "game" + key);
        // Our entry is appended after every foreign one, under the expected key, and the foreign
        // bytes stay as they were.
        EXPECT_EQ(with(list_file(body)), list_file(body + our_entry(c.expected))) << c.expected;
    }
}

TEST(SteamShortcuts, update_sets_five_keys_and_keeps_the_users_own) {
    // Our entry as Steam and the user left it: keys in Steam's own spelling,
    // an old icon, launch options typed by the user, tags, an unknown key.
    const std::string old_entry =
        nested("0", i32("appid", 1) + str("appname", "old") + str("Exe", kTarget.exe) +
                        str("StartDir", "\"/old\"") + str("icon", "/old.png") +
                        str("LaunchOptions", "-fullscreen") + str("Extra", "kept") +
                        nested("tags", str("0", "favorite")));
    // The entry keeps its key, position and Steam's spelling "appname". appid, name, Exe, StartDir
    // and icon take our values; LaunchOptions, Extra and tags pass through unchanged, and none of
    // the missing default keys is added.
    const std::string updated =
        nested("0", i32("appid", steam::appid(kTarget)) + str("appname", "Vesperun") +
                        str("Exe", kTarget.exe) + str("StartDir", kTarget.start_dir) +
                        str("icon", "/grid/x_icon.png") + str("LaunchOptions", "-fullscreen") +
                        str("Extra", "kept") + nested("tags", str("0", "favorite")));
    // The third argument becomes the icon value in place of "/old.png".
    const auto out = steam::with_entry(list_file(old_entry), kTarget, "/grid/x_icon.png");
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, list_file(updated));
}

// Here the key is spelled "AppID" and the Exe points elsewhere; the appid alone is enough to find
// the entry.
TEST(SteamShortcuts, found_by_appid_when_the_exe_moved) {
    const std::string moved =
        nested("0", i32("AppID", steam::appid(kTarget)) + str("Exe", "\"/elsewhere/play\""));
    const std::string out = with(list_file(foreign("1", "x") + moved));
    // The old Exe text is gone, so the entry was rewritten rather than left beside a new one.
    EXPECT_EQ(out.find("/elsewhere/play"), std::string::npos);
    // If the exe text appears exactly once, its first and last positions are the same.
    EXPECT_EQ(out.find(kTarget.exe), out.rfind(kTarget.exe)); // one entry, updated in place

    const steam::Target other = steam::make_target("/other/play");
    // A value that is a plain string, not a nested list, is never our entry.
    EXPECT_FALSE(steam::is_ours(vdf::Str{"x"}, kTarget));
    const auto list = vdf::parse(byte_span(list_file(moved)));
    // The first top-level entry is the "shortcuts" list, and its first child is the moved entry.
    const auto& entry = std::get<vdf::Nested>(list->entries[0].value).list.entries[0].value;
    EXPECT_TRUE(steam::is_ours(entry, kTarget));
    // The same entry does not count as ours against another target, because the appid differs.
    EXPECT_FALSE(steam::is_ours(entry, other));
}

TEST(SteamShortcuts, duplicates_of_the_game_are_merged_and_the_list_renumbered) {
    const std::string ours = our_entry("x");
    const auto keyed = [&](std::string_view key) {
        // our_entry("x") starts with three bytes (type 0x00, "x", NUL) and ends with the 0x08 end
        // byte, so substr(3, size - 4) leaves just the body.
        return nested(key, ours.substr(3, ours.size() - 4)); // body of our entry under another key
    };
    const std::string old = list_file(foreign("0", "a") + foreign("1", "b") + keyed("2") +
                                      foreign("3", "c") + keyed("4"));
    // The duplicate under key "2" is kept and rewritten and the one under "4" is dropped. "3"
    // comes before the dropped entry, so it keeps its key.
    EXPECT_EQ(with(old), list_file(foreign("0", "a") + foreign("1", "b") + our_entry("2") +
                                   foreign("3", "c")));
}

// A file that ends without the outermost 0x08 gets our entry added, and the result still ends
// without it.
TEST(SteamShortcuts, missing_outermost_end_byte_stays_missing) {
    const std::string old = nested("shortcuts", foreign("0", "a"));
    EXPECT_EQ(with(old), nested("shortcuts", foreign("0", "a") + our_entry("1")));
}

TEST(SteamShortcuts, add_and_remove_leave_every_other_byte_alone) {
    Account a;
    // A string key before the list, which must survive as it is; the list below is spelled
    // "Shortcuts" and is still found.
    const std::string head = "\x01"
                             "LibraryTag\0"
                             "x\0"s; // an outermost key before the list
    const std::string before = head + nested("Shortcuts", foreign("0", "a") + foreign("1", "b")) +
                               str("tail", "after") + '\x08';
    write_text(a.list(), before);
    ASSERT_TRUE(steam::add(a.user, kTarget, nullptr));
    const std::string added = read_text(a.list());
    // The new entry takes key "2", past the two foreign ones. The key "tail" after the list and
    // the end byte stay as they were.
    EXPECT_EQ(added,
              head + nested("Shortcuts", foreign("0", "a") + foreign("1", "b") + our_entry("2")) +
                  str("tail", "after") + '\x08');
    // The backup holds the exact bytes from before the change.
    EXPECT_EQ(read_text(a.backup()), before);

    // Ours in the middle: the one after it moves up to key "1", nothing else changes.
    const std::string middle =
        head + nested("Shortcuts", foreign("0", "a") + our_entry("1") + foreign("2", "b")) + '\x08';
    write_text(a.list(), middle);
    const auto changed = steam::remove(a.user, kTarget);
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_TRUE(*changed);
    EXPECT_EQ(read_text(a.list()),
              head + nested("Shortcuts", foreign("0", "a") + foreign("1", "b")) + '\x08');
    // Each change refreshes the backup, so it now holds the list as it stood just before this
    // remove.
    EXPECT_EQ(read_text(a.backup()), middle);
}

TEST(SteamShortcuts, lists_we_cannot_read_are_never_written) {
    const struct {
        std::string name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"unknown type",
         list_file(nested("0", "\x09"
                               "k\0"
                               "v\0"s)),
         "binary VDF: unknown type 0x09 at byte 17"},
        {"cut short", list_file(foreign("0", "a")).substr(0, 40), "binary VDF: "},
        {"shortcuts of another kind", str("shortcuts", "no") + '\x08',
         "\"shortcuts\" is not a list"},
    };
    // For each unreadable file, add refuses; for the two that do not parse, remove refuses with
    // the same text. In every case the file, its inode and the missing backup stay as they were,
    // and the account does not count as having the game.
    for (const auto& c : cases) {
        Account a;
        write_text(a.list(), c.bytes);
        const ino_t before = inode(a.list());
        const auto added = steam::add(a.user, kTarget, nullptr);
        ASSERT_FALSE(added) << c.name;
        // The refusal names the account and the file before the reason.
        const std::string named = "Steam account 123: " + a.list().string() + ": " + c.error;
        EXPECT_TRUE(added.error().starts_with(named)) << c.name << ": " << added.error();
        if (c.name != "shortcuts of another kind") {
            const auto removed = steam::remove(a.user, kTarget);
            ASSERT_FALSE(removed) << c.name;
            EXPECT_EQ(removed.error(), added.error());
        }
        EXPECT_EQ(read_text(a.list()), c.bytes) << c.name;
        EXPECT_EQ(inode(a.list()), before) << c.name;
        EXPECT_FALSE(fs::exists(a.backup())) << c.name;
        EXPECT_FALSE(steam::user_has(a.user, kTarget)) << c.name;
    }
}

// A second add finds the entry already right, so neither the list (same inode) nor the backup left
// by the first add is rewritten.
TEST(SteamShortcuts, second_add_writes_nothing) {
    Account a;
    write_text(a.list(), list_file(foreign("0", "a")));
    ASSERT_TRUE(steam::add(a.user, kTarget, nullptr));
    const ino_t first = inode(a.list());
    const std::string backup = read_text(a.backup());
    ASSERT_TRUE(steam::add(a.user, kTarget, nullptr));
    EXPECT_EQ(inode(a.list()), first);
    EXPECT_EQ(read_text(a.backup()), backup);
    EXPECT_TRUE(steam::user_has(a.user, kTarget));
}

TEST(SteamShortcuts, artwork_is_placed_and_removed_with_the_entry) {
    Account a;
    // Five one-byte images, in art_names order, so each file's content shows which slot it went
    // to.
    const steam::Images images{{'p'}, {'w'}, {'h'}, {'i'}, {'l'}};
    ASSERT_TRUE(steam::add(a.user, kTarget, &images));
    const auto names = steam::art_names(steam::appid(kTarget));
    const fs::path grid = a.user.config / "grid";
    EXPECT_EQ(read_text(grid / names[0]), "p");
    EXPECT_EQ(read_text(grid / names[1]), "w");
    EXPECT_EQ(read_text(grid / names[2]), "h");
    EXPECT_EQ(read_text(grid / names[3]), "i");
    EXPECT_EQ(read_text(grid / names[4]), "l");
    EXPECT_EQ(read_text(a.list()),
              nested("shortcuts", our_entry("0", path_text(grid / names[3]))) + '\x08');
    // A picture that is not ours, to show that remove deletes only our art names.
    write_text(grid / "other.png", "theirs");

    EXPECT_EQ(steam::remove(a.user, kTarget), true);
    // The list stays in the file, now empty, with its end bytes.
    EXPECT_EQ(read_text(a.list()), nested("shortcuts", "") + '\x08');
    for (const auto& name : names)
        EXPECT_FALSE(fs::exists(grid / name)) << name;
    EXPECT_EQ(read_text(grid / "other.png"), "theirs");

    // Not in the list any more: our art still goes, the list is not touched.
    ASSERT_TRUE(steam::add(a.user, kTarget, &images));
    // The entry is taken out by hand; remove then reports no change to the list (false) and leaves
    // its inode alone, but still deletes our art.
    write_text(a.list(), list_file(""));
    const ino_t before = inode(a.list());
    EXPECT_EQ(steam::remove(a.user, kTarget), false);
    EXPECT_FALSE(fs::exists(grid / names[1]));
    EXPECT_EQ(inode(a.list()), before);
}

TEST(SteamShortcuts, replace_keeps_a_backup_and_refuses_what_would_not_read_back) {
    Account a;
    write_text(a.list(), list_file(""));
    // The old bytes move to the backup and the new bytes become the list.
    ASSERT_TRUE(steam::replace(a.user.config, list_file(foreign("0", "a"))));
    EXPECT_EQ(read_text(a.backup()), list_file(""));
    EXPECT_EQ(read_text(a.list()), list_file(foreign("0", "a")));

    // Bytes that would not read back as a list are refused; the list, the backup and the folder
    // are left as they were.
    EXPECT_FALSE(steam::replace(a.user.config, "\x09"));
    EXPECT_EQ(read_text(a.list()), list_file(foreign("0", "a")));
    EXPECT_EQ(read_text(a.backup()), list_file(""));
    for (const auto& entry : fs::directory_iterator(a.user.config))
        EXPECT_TRUE(entry.path().filename().string().starts_with("shortcuts.vdf")) << entry.path();
    // Only the list and its backup remain, so the refused write left no other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(a.user.config), fs::directory_iterator()), 2);
}

// Only numbered folders with a config folder count. "0" is excluded even with a config, and so are
// the names that are not numbers, "123" without a config, and "77", whose config is a file.
TEST(SteamShortcuts, accounts_are_numbered_folders_with_a_config) {
    TempDir steam;
    for (const char* name : {"0", "anonymous", "123", "9", "10", "12a"})
        fs::create_directories(steam / "userdata" / name);
    for (const char* name : {"0", "anonymous", "9", "10", "12a"})
        fs::create_directories(steam / "userdata" / name / "config");
    write_text(steam / "userdata/77/config", "a file, not a folder");
    std::vector<std::string> ids;
    for (const auto& user : steam::users(steam.path()))
        ids.push_back(user.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"10", "9"}));
    EXPECT_TRUE(steam::users(steam / "missing").empty());
}

// A grid folder that is a link would have the artwork written to, and then
// deleted from, wherever it points.
TEST(SteamShortcuts, artwork_never_goes_through_a_linked_grid_folder) {
    // The same five images as in the artwork test.
    const steam::Images images{{'p'}, {'w'}, {'h'}, {'i'}, {'l'}};
    const auto names = steam::art_names(steam::appid(kTarget));
    // Checked once with a link to a folder that exists and holds a file, and once with a link that
    // points nowhere.
    for (const bool dangling : {false, true}) {
        Account a;
        const fs::path elsewhere = a.dir / "pictures";
        if (!dangling)
            write_text(elsewhere / names[0], "mine");
        fs::create_directory_symlink(elsewhere, a.user.config / "grid");
        const std::string refusal = "Steam account 123: its artwork folder " +
                                    (a.user.config / "grid").string() +
                                    " is a link or not a folder, so the launcher leaves it "
                                    "alone; make it a plain folder and try again";

        // art_folder refuses before anything is written, and add with images gives the same
        // refusal without creating the list.
        EXPECT_EQ(steam::art_folder(a.user).error(), refusal);
        EXPECT_EQ(steam::add(a.user, kTarget, &images).error(), refusal);
        EXPECT_FALSE(fs::exists(a.list()));
        // Without images, add never touches the grid folder, so it succeeds and the entry is
        // written.
        ASSERT_TRUE(steam::add(a.user, kTarget, nullptr)); // no artwork: nothing goes there
        // Remove would have to delete our art through the link, so it refuses, and the entry stays
        // in the list.
        EXPECT_EQ(steam::remove(a.user, kTarget).error(), refusal);
        EXPECT_TRUE(steam::user_has(a.user, kTarget));
        if (!dangling)
            EXPECT_EQ(read_text(elsewhere / names[0]), "mine");
        // The file behind the link is untouched, and a dangling link's target is never created.
        EXPECT_EQ(fs::exists(elsewhere), !dangling);
        EXPECT_TRUE(fs::is_symlink(a.user.config / "grid"));
    }
    // A file at that name is no folder either.
    Account a;
    // A plain file named grid is refused as well and left with its content.
    write_text(a.user.config / "grid", "x");
    EXPECT_FALSE(steam::add(a.user, kTarget, &images));
    EXPECT_EQ(read_text(a.user.config / "grid"), "x");
}

// A linked grid folder in account 2 stops steam_add before account 1's list or the data folder's
// "steam" entry exists; steam_remove refuses with the same account named.
TEST(SteamShortcuts, one_linked_grid_folder_stops_the_command_before_any_change) {
    TempDir steam, data;
    fs::create_directories(steam / "userdata/1/config");
    fs::create_directories(steam / "userdata/2/config");
    fs::create_directory_symlink(data / "pictures", steam / "userdata/2/config/grid");
    const Places places{.data = data.path(), .steam = steam.path()};
    const auto added = steam::steam_add(places, "/opt/v", "io.x", Settings{});
    ASSERT_FALSE(added);
    EXPECT_TRUE(added.error().starts_with("Steam account 2: ")) << added.error();
    EXPECT_FALSE(fs::exists(steam / "userdata/1/config/shortcuts.vdf"));
    EXPECT_FALSE(fs::exists(data / "steam"));
    const auto removed = steam::steam_remove(places, "io.x");
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().starts_with("Steam account 2: ")) << removed.error();
}
