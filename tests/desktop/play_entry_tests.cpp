/*
 * Checks the Linux desktop entry: its quoted Exec line, the optional Icon line, and the
 * X-Vesperun-Id line that marks an entry as ours. It also checks writing the entry to the desktop
 * folder, which replaces our own entry, refuses other files and refuses paths holding a line
 * break.
 */
#include "desktop/play_entry.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testing_support;

TEST(PlayEntry, starts_the_packaged_launcher_with_play) {
    const std::string text =
        play_entry("/opt/My \"Games\"/bin/vesperun1-launcher", "io.x", std::nullopt);
    // The quote escaped for the command line, that backslash again for the file.
    EXPECT_NE(text.find("\nExec=\"/opt/My \\\\\"Games\\\\\"/bin/vesperun1-launcher\" --play\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    // The identifier line comes last, with a ".play" suffix, and it is what marks the entry as
    // ours.
    EXPECT_TRUE(text.ends_with("\nX-Vesperun-Id=io.x.play\n"));
    // With no icon given there is no Icon line at all.
    EXPECT_EQ(text.find("Icon="), std::string::npos);
    EXPECT_NE(play_entry("/p", "io.x", "/data/app-icon.png").find("\nIcon=/data/app-icon.png\n"),
              std::string::npos);
}

TEST(PlayEntry, replaces_its_own_and_leaves_foreign_files_alone) {
    TempDir dir;
    const fs::path desk = dir / "Desktop", entry = desk / "play-vesperun.desktop";
    const auto first = write_play_entry(desk, "/p/bin/launcher", "io.x", std::nullopt);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, entry);
    // The entry is made executable.
    EXPECT_EQ(::access(entry.c_str(), X_OK), 0);

    const auto second = write_play_entry(desk, "/q/bin/launcher", "io.x", std::nullopt);
    ASSERT_TRUE(second) << second.error();
    // A second write with the same identifier replaces the Exec path.
    EXPECT_NE(read_text(entry).find("Exec=\"/q/bin/launcher\" --play"), std::string::npos);

    // Another launcher's entry (other identifier) and the user's own file stay as they are.
    for (const std::string& foreign : {std::string("[Desktop Entry]\nName=Mine\n"),
                                       play_entry("/p", "io.other", std::nullopt)}) {
        // Both a user's plain file and an entry with another identifier are refused, and their
        // text is kept byte for byte.
        write_text(entry, foreign);
        const auto refused = write_play_entry(desk, "/p/bin/launcher", "io.x", std::nullopt);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), entry.string() + ": something else already has that name");
        EXPECT_EQ(read_text(entry), foreign);
    }
}

TEST(PlayEntry, refuses_a_path_with_a_line_break) {
    TempDir dir;
    for (const auto& [program, icon] : std::vector<std::pair<fs::path, std::optional<fs::path>>>{
             {dir / "a\nExec=/bin/evil/launcher", std::nullopt},
             {dir / "launcher", dir / "icon\r.png"}}) {
        // A line feed in the program path and a carriage return in the icon path are both refused
        // before anything is written.
        const auto refused = write_play_entry(dir / "Desktop", program, "io.x", icon);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().ends_with(": a path with a line break cannot go into a "
                                              "desktop entry"))
            << refused.error();
        EXPECT_FALSE(fs::exists(dir / "Desktop/play-vesperun.desktop"));
    }
}
