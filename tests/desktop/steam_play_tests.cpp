// The program a Steam shortcut starts on Linux: a script that execs the
// packaged launcher with --play --exit-with-game, ours only when it says so.
#include "desktop/steam_play.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testing_support;

TEST(SteamPlay, script_execs_the_packaged_launcher_until_the_game_ends) {
    TempDir dir;
    // The apostrophe in the folder name tests the single quoting in the exec line.
    const fs::path program = dir / "it's here/bin/vesperun1-launcher";
    // A stand-in launcher that prints its arguments.
    write_script(program, "printf '%s\\n' \"$@\"");
    const auto script = write_steam_script(dir / "steam", program, "io.x");
    ASSERT_TRUE(script) << script.error();
    // The script always has the fixed name play-vesperun inside the given folder.
    EXPECT_EQ(*script, dir / "steam/play-vesperun");
    EXPECT_EQ(::access(script->c_str(), X_OK), 0);
    // The comment line with the ".steam" suffix is what marks the script as ours.
    EXPECT_NE(read_text(*script).find("\n# Vesperun-Id: io.x.steam\n"), std::string::npos);
    const auto out = platform::command_stdout(platform::Command(script->string()));
    ASSERT_TRUE(out);
    // The launcher prints exactly the two flags, with no extra arguments.
    EXPECT_EQ(*out, "--play\n--exit-with-game\n");
}

TEST(SteamPlay, replaces_its_own_and_leaves_anything_else_alone) {
    TempDir dir;
    const fs::path folder = dir / "steam", script = folder / "play-vesperun";
    ASSERT_TRUE(write_steam_script(folder, "/a/bin/vesperun1-launcher", "io.x"));
    // A second write with the same identifier replaces the script, and the exec line names the new
    // path in single quotes.
    ASSERT_TRUE(write_steam_script(folder, "/b/bin/vesperun1-launcher", "io.x"));
    EXPECT_NE(read_text(script).find("exec '/b/bin/vesperun1-launcher'"), std::string::npos);

    for (const std::string& foreign :
         {std::string("#!/bin/sh\necho mine\n"), steam_script("/p", "io.other")}) {
        write_text(script, foreign);
        const auto refused = write_steam_script(folder, "/a/bin/vesperun1-launcher", "io.x");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), script.string() + ": something else already has that name");
        // Deleting with an identifier that does not match still reports success, yet leaves the
        // foreign file in place.
        EXPECT_TRUE(delete_steam_play(folder, "io.x"));
        EXPECT_EQ(read_text(script), foreign);
    }

    // The last foreign script carries io.other, so a write with that identifier counts as ours and
    // replaces it.
    ASSERT_TRUE(write_steam_script(folder, "/a/bin/vesperun1-launcher", "io.other"));
    EXPECT_TRUE(delete_steam_play(folder, "io.other"));
    EXPECT_FALSE(fs::exists(script));
    EXPECT_TRUE(delete_steam_play(folder, "io.other")); // nothing there: nothing to do
}
