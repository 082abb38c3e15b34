// Artwork files of our names that the player put in the grid folder, or
// changed after we wrote them, are the player's: Add and Remove never replace
// or delete them. What we wrote is proven by the record beside the files.
#include "platform/process.hpp"
#include "steam/art.hpp"
#include "steam/art_record.hpp"
#include "steam/shortcuts.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The art file names derive from the target's app ID, so kNames are the grid files add writes for
// this target.
const steam::Target kTarget =
    steam::make_target("/home/u/data/vesperun1-recomp/steam/play-vesperun");
const auto kNames = steam::art_names(steam::appid(kTarget));
// Five one-byte images, each a different letter, so a file's content shows which image and which
// Add wrote it. kNewer holds the same letters in upper case.
const steam::Images kImages{{'p'}, {'w'}, {'h'}, {'i'}, {'l'}};
const steam::Images kNewer{{'P'}, {'W'}, {'H'}, {'I'}, {'L'}};

// A temporary account with ID 123 whose config folder exists; the art and record paths are under
// config/grid.
struct Account {
    TempDir dir;
    steam::User user{"123", dir / "config"};
    fs::path grid = user.config / "grid";
    Account() { fs::create_directories(user.config); }
    fs::path art(size_t i) const { return grid / kNames[i]; }
    fs::path record() const { return grid / steam::kArtRecordName; }
};

// Runs add and fails the test on error. Returns the names add reported as kept, the files it left
// in place, which is empty when it wrote all of them.
std::vector<std::string> added(const Account& a, const steam::Images& images) {
    const auto kept = steam::add(a.user, kTarget, &images);
    EXPECT_TRUE(kept) << kept.error();
    return kept.value_or(std::vector<std::string>{});
}

// sha256sum checks every file listed in the record from inside the grid folder. Exit status 0
// means all match, and -1 stands for a run that could not start. --strict fails on badly formed
// lines, and all output is discarded.
int check_with_sha256sum(const fs::path& grid) {
    platform::Command command(
        "sha256sum", {"--check", "--strict", "--quiet", std::string(steam::kArtRecordName)});
    command.cwd = grid;
    command.out = platform::Stdio::null();
    command.err = platform::Stdio::null();
    return platform::run(command).value_or(-1);
}

} // namespace

TEST(SteamArtOwnership, the_record_is_what_sha256sum_checks) {
    Account a;
    EXPECT_TRUE(added(a, kImages).empty());
    // The record add writes must be accepted by sha256sum itself.
    EXPECT_EQ(check_with_sha256sum(a.grid), 0);
    const auto record = steam::read_art_record(a.grid);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), kNames.size());
    // The digest of "p" as sha256sum prints it.
    EXPECT_EQ(record->at(kNames[0]),
              std::vector<std::string>{
                  "148de9c5a7a44d19e56cd9ae1a554bf67847afb0c58f6e12fa29ac7ddfca9940"});
    write_text(a.art(0), "changed");
    EXPECT_NE(check_with_sha256sum(a.grid), 0); // the record tells a change, as we rely on

    // A record line is 64 lower-case hex digits, two spaces and a bare file name. An empty record
    // reads, and a file listed twice is accepted. Upper case, a short digest, one space, a path
    // with a folder, a missing name or binary text make the whole record unreadable.
    const struct {
        const char* name;
        std::string text;
        bool reads;
    } cases[] = {
        {"empty", "", true},
        {"one line", std::string(64, 'a') + "  1p.png\n", true},
        {"two digests of one file",
         std::string(64, 'a') + "  1p.png\n" + std::string(64, 'b') + "  1p.png\n", true},
        {"upper-case digest", std::string(64, 'A') + "  1p.png\n", false},
        {"short digest", std::string(63, 'a') + "  1p.png\n", false},
        {"one space", std::string(64, 'a') + " 1p.png\n", false},
        {"a path, not a name", std::string(64, 'a') + "  ../1p.png\n", false},
        {"no name", std::string(64, 'a') + "  \n", false},
        {"not a record", "\x89PNG\r\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steam::parse_art_record(c.text).has_value(), c.reads) << c.name;
}

// A file already in place under one of our names is reported kept and never written, on the first
// and on later Adds. Remove leaves it while deleting the four files it wrote and the record.
TEST(SteamArtOwnership, the_players_own_file_survives_add_and_remove) {
    Account a;
    write_text(a.art(0), "my portrait");
    EXPECT_EQ(added(a, kImages), std::vector<std::string>{kNames[0]});
    EXPECT_EQ(read_text(a.art(0)), "my portrait");
    EXPECT_EQ(read_text(a.art(1)), "w");
    // Adding again updates ours and still keeps theirs.
    EXPECT_EQ(added(a, kNewer), std::vector<std::string>{kNames[0]});
    EXPECT_EQ(read_text(a.art(0)), "my portrait");
    EXPECT_EQ(read_text(a.art(1)), "W");

    ASSERT_TRUE(steam::remove(a.user, kTarget));
    EXPECT_EQ(read_text(a.art(0)), "my portrait");
    for (size_t i = 1; i < kNames.size(); ++i)
        EXPECT_FALSE(fs::exists(a.art(i))) << kNames[i];
    EXPECT_FALSE(fs::exists(a.record())); // nothing of ours is left to prove
}

TEST(SteamArtOwnership, a_file_the_player_replaced_is_theirs_from_then_on) {
    Account a;
    added(a, kImages);
    write_text(a.art(2), "my hero");
    // Add leaves it and stops claiming it; Remove leaves it too.
    EXPECT_EQ(added(a, kNewer), std::vector<std::string>{kNames[2]});
    EXPECT_EQ(read_text(a.art(2)), "my hero");
    EXPECT_FALSE(steam::read_art_record(a.grid)->contains(kNames[2]));
    ASSERT_TRUE(steam::remove(a.user, kTarget));
    EXPECT_EQ(read_text(a.art(2)), "my hero");
    // art(0) was ours and unchanged, so Remove deletes it.
    EXPECT_FALSE(fs::exists(a.art(0)));

    // Replaced after the last Add, caught by Remove alone.
    Account b;
    added(b, kImages);
    write_text(b.art(3), "my icon");
    // Remove compares each file with the record before deleting, so a change made after the last
    // Add is caught.
    ASSERT_TRUE(steam::remove(b.user, kTarget));
    EXPECT_EQ(read_text(b.art(3)), "my icon");
    EXPECT_FALSE(fs::exists(b.art(1)));
}

// With the record removed and then replaced by garbage or a folder, no file can be proven ours.
// Remove deletes none, and Add reports all five kept and rewrites none, so each file still holds
// its kImages letter. A folder in the record's place is left as it is.
TEST(SteamArtOwnership, a_record_that_proves_nothing_keeps_every_file) {
    for (const std::string bad : {"garbage", "a folder"}) {
        Account a;
        added(a, kImages);
        fs::remove(a.record());
        if (bad == "a folder")
            fs::create_directory(a.record());
        else
            write_text(a.record(), bad);

        ASSERT_TRUE(steam::remove(a.user, kTarget));
        for (size_t i = 0; i < kNames.size(); ++i)
            EXPECT_EQ(read_text(a.art(i)), std::string(1, "pwhil"[i])) << bad;
        EXPECT_EQ(added(a, kNewer).size(), kNames.size()) << bad;
        for (size_t i = 0; i < kNames.size(); ++i)
            EXPECT_EQ(read_text(a.art(i)), std::string(1, "pwhil"[i])) << bad;
        EXPECT_EQ(fs::is_directory(a.record()), bad == "a folder");
    }
}
