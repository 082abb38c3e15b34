/*
 * Tests the check_copy command as it runs from the real command table. It checks that a copy
 * resolves to its game folder and reports title and version, with null when PARAM.SFO lacks them,
 * and that refusals carry the texts shown to the user.
 */
#include "lib/command_table.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs check_copy from the real command table, as the page calls it.
Result<Json> check_copy_command(const Json& args) {
    const CommandTable table = build_command_table();
    // This also pins check_copy to the worker pool, so moving it in the table to another Runs
    // value fails here before the command runs.
    EXPECT_EQ(table.find("check_copy")->runs, Runs::Worker);
    return run_table_command("check_copy", args);
}

} // namespace

TEST(CopyCommand, GivesTheResolvedFolderWithTitleAndVersion) {
    TempDir dir;
    const auto game = dir / "rpcs3/dev_hdd0/game/NPQR47213";
    write_sfo(game / "PARAM.SFO",
              {{"TITLE_ID", "NPQR47213"}, {"TITLE", "Vesperun"}, {"APP_VER", "01.03"}});
    write_text(game / "USRDIR/EBOOT.BIN", "x");

    // The path given is the rpcs3 folder, not the game folder, yet the expected "dir" is
    // dev_hdd0/game/NPQR47213 below it, so the command resolves down to the game folder itself.
    auto record = check_copy_command({{"path", (dir / "rpcs3").string()}});
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(*record, (Json{{"dir", game.string()}, {"title", "Vesperun"}, {"version", "01.03"}}));

    // Title and version are optional in PARAM.SFO; the record says so with null.
    write_sfo(game / "PARAM.SFO", {{"TITLE_ID", "NPQR47213"}});
    // PARAM.SFO is rewritten with only TITLE_ID, and this time the game folder is passed directly.
    record = check_copy_command({{"path", game.string()}});
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(*record, (Json{{"dir", game.string()}, {"title", nullptr}, {"version", nullptr}}));
}

TEST(CopyCommand, RefusalsAreTheCopyChecksTexts) {
    TempDir dir;
    const auto missing = (dir / "nowhere").string();
    auto refused = check_copy_command({{"path", missing}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), missing + " isn't there: pick your Vesperun game folder (RPCS3's "
                                         "dev_hdd0/game/NPQR47213) again.");

    // This PARAM.SFO is readable and has a title, so the refusal comes from its TITLE_ID,
    // BLUS00001, not matching.
    write_sfo(dir / "other/PARAM.SFO", {{"TITLE_ID", "BLUS00001"}, {"TITLE", "Other"}});
    refused = check_copy_command({{"path", (dir / "other").string()}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "That copy is BLUS00001, not Vesperun from the PlayStation Store (NPQR47213).");

    // Without a "path" argument the command fails; only the failure is checked here, not its text.
    EXPECT_FALSE(check_copy_command(Json::object()));
}
