/*
 * Checks the game-copy checks. id_key normalises title IDs, and wrong_copy builds the refusal
 * texts. check_copy finds the title folder from the folder itself or several of its parents and
 * reads the version from a PARAM.SFO made by write_sfo. Refusals cover missing paths, plain files,
 * folders without PARAM.SFO, disc layouts, other titles, a missing or non-file EBOOT.BIN and an
 * unreadable PARAM.SFO. The last test checks that remember_copy replaces the stored game folders
 * and leaves a settings file it refuses untouched.
 */
#include "prepare/copy_check.hpp"
#include "settings/settings_file.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The refusal for a copy whose title ID is empty or absent.
const std::string kM6 = "That copy's title ID can't be read: this port needs Vesperun from the "
                        "PlayStation Store, NPQR47213.";

} // namespace

TEST(CopyCheck, TitleKeysAndRefusalTexts) {
    // Spaces, hyphens, underscores and the two bytes of é are dropped and letters uppercased, so
    // these variants all compare equal to the expected ID.
    EXPECT_EQ(id_key(" npqr-47213 "), "NPQR47213");
    EXPECT_EQ(id_key("NPQR_47213\xC3\xA9"), "NPQR47213");
    EXPECT_EQ(wrong_copy(""), kM6);
    // The disc ID gets its own text, which echoes the ID as given, in lower case here.
    EXPECT_EQ(wrong_copy("bcqr-47212"),
              "That is the disc release of Vesperun (bcqr-47212): this port is built from the "
              "PlayStation Store one, NPQR47213 (the disc doesn't work yet).");
    EXPECT_EQ(wrong_copy("BLUS00001"),
              "That copy is BLUS00001, not Vesperun from the PlayStation Store (NPQR47213).");
}

TEST(CopyCheck, AcceptedLayoutsAndVersions) {
    TempDir dir;
    const auto game = dir / "rpcs3/dev_hdd0/game/NPQR47213";
    write_sfo(game / "PARAM.SFO",
              {{"TITLE_ID", " npqr-47213 "}, {"APP_VER", "01.02"}, {"VERSION", "01.00"}});
    write_text(game / "USRDIR/EBOOT.BIN", "x");
    // The title folder itself and three of its parents, up to the rpcs3 folder, must all resolve
    // to the same game folder.
    for (const auto& pick :
         {game, dir / "rpcs3/dev_hdd0/game", dir / "rpcs3/dev_hdd0", dir / "rpcs3"}) {
        auto copy = check_copy(pick);
        ASSERT_TRUE(copy) << pick << ": " << copy.error();
        EXPECT_EQ(copy->dir, game);
        // APP_VER wins over VERSION; without APP_VER, VERSION is used, and with neither the
        // version is nullopt.
        EXPECT_EQ(copy->version, "01.02");
    }
    write_sfo(game / "PARAM.SFO", {{"TITLE_ID", "NPQR47213"}, {"VERSION", "01.00"}});
    EXPECT_EQ(check_copy(game)->version, "01.00");
    write_sfo(game / "PARAM.SFO", {{"TITLE_ID", "NPQR47213"}});
    EXPECT_EQ(check_copy(game)->version, std::nullopt);
}

TEST(CopyCheck, Refusals) {
    TempDir dir;
    // Reads error() unconditionally, so every path passed to it must be one check_copy refuses.
    auto refusal = [](const fs::path& p) { return check_copy(p).error(); };
    const std::string m = dir.path().string();
    EXPECT_EQ(refusal(dir / "missing"), m + "/missing isn't there: pick your Vesperun game folder "
                                            "(RPCS3's dev_hdd0/game/NPQR47213) again.");
    write_text(dir / "file", "x");
    EXPECT_EQ(refusal(dir / "file"),
              m + "/file is a file: this port reads the game folder RPCS3 installed from "
                  "the PlayStation Store package (dev_hdd0/game/NPQR47213).");
    fs::create_directories(dir / "empty");
    EXPECT_EQ(refusal(dir / "empty"),
              m + "/empty has no PARAM.SFO: pick the NPQR47213 folder in RPCS3's dev_hdd0/game.");
    // In a disc layout PARAM.SFO sits under PS3_GAME; its title ID is still read and refused with
    // the disc text.
    write_sfo(dir / "disc/PS3_GAME/PARAM.SFO", {{"TITLE_ID", "BCQR47212"}});
    EXPECT_EQ(refusal(dir / "disc"), wrong_copy("BCQR47212"));
    write_sfo(dir / "disc2/PS3_GAME/PARAM.SFO", {{"TITLE", "x"}});
    EXPECT_EQ(refusal(dir / "disc2"), kM6);
    write_sfo(dir / "other/PARAM.SFO", {{"TITLE_ID", "BLUS00001"}});
    EXPECT_EQ(refusal(dir / "other"), wrong_copy("BLUS00001"));
    write_sfo(dir / "noid/PARAM.SFO", {{"TITLE", "x"}});
    EXPECT_EQ(refusal(dir / "noid"), kM6);
    write_sfo(dir / "noboot/PARAM.SFO", {{"TITLE_ID", "NPQR47213"}});
    EXPECT_EQ(refusal(dir / "noboot"),
              "That folder has no USRDIR/EBOOT.BIN: the copy is incomplete.");
    // A folder named EBOOT.BIN doesn't count: the check needs a file there.
    fs::create_directories(dir / "noboot/USRDIR/EBOOT.BIN");
    EXPECT_EQ(refusal(dir / "noboot"),
              "That folder has no USRDIR/EBOOT.BIN: the copy is incomplete.");
    fs::create_directories(dir / "unreadable/PARAM.SFO.d");
    write_text(dir / "unreadable/PARAM.SFO", "");
    // With no permissions the file exists but can't be opened, which yields a different text than
    // a missing PARAM.SFO.
    fs::permissions(dir / "unreadable/PARAM.SFO", fs::perms::none);
    // Root reads whatever the permissions say.
    if (::geteuid() != 0) {
        EXPECT_EQ(refusal(dir / "unreadable"),
                  "Its PARAM.SFO can't be read: the copy may be incomplete.");
    }
}

TEST(CopyCheck, RememberKeepsOneGameFolderAndRefusesABrokenFile) {
    TempDir data;
    Settings s = default_settings();
    s.gamePaths = {"/a", "/b"};
    ASSERT_TRUE(write_settings_file(s, data.path()));
    // The earlier two paths are replaced, leaving only the one given.
    ASSERT_TRUE(remember_copy("/games/NPQR47213", data.path()));
    EXPECT_EQ(load_settings_file(data.path()).gamePaths,
              std::vector<std::string>{"/games/NPQR47213"});
    const auto file = data / "launcher.json";
    // With this content remember_copy returns false and writes nothing, so the file keeps its
    // exact text.
    write_text(file, "{\"aniso\": -1}");
    EXPECT_FALSE(remember_copy("/games/other", data.path()));
    EXPECT_EQ(read_text(file), "{\"aniso\": -1}");
}
