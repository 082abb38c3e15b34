/*
 * Checks the macOS shortcut bundles: the XML and shell escaping helpers, the run script and
 * Info.plist text, writing and replacing a bundle on the desktop while refusing anything not ours,
 * and spotting --play in the arguments. Bundles are recognised as ours by identifier and kind, so
 * a Play bundle and a Steam bundle with the same identifier still block each other at the shared
 * name.
 */
#include "desktop/play_bundle.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testing_support;

namespace {

// Returns the last line without its break. For "a\nb\n", end is 3 and rfind('\n', 2) is 1, so
// substr(2, 1) gives "b".
std::string last_line(const std::string& text) {
    const size_t end = text.size() - 1; // the text ends with a line break
    return text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1) - 1);
}

} // namespace

TEST(PlayBundle, escaping_and_quoting) {
    // The ampersand in an existing entity is escaped again. Both quote characters pass through
    // unchanged.
    EXPECT_EQ(xml_escape(R"(a&b<c>"d'&amp;)"), R"(a&amp;b&lt;c&gt;"d'&amp;amp;)");
    EXPECT_EQ(sh_quote("plain"), "'plain'");
    // The single quote closes the quoting, is escaped, and then the quoting reopens.
    EXPECT_EQ(sh_quote("it's"), R"('it'\''s')");
    EXPECT_EQ(sh_quote(""), "''");
}

TEST(PlayBundle, scripts_open_the_launcher_by_its_identifier) {
    EXPECT_EQ(last_line(run_script("io.x.launcher", ShortcutKind::Play)),
              "exec /usr/bin/open -b 'io.x.launcher' --args --play");
    // The Steam kind adds -W to wait for the program and adds --exit-with-game.
    EXPECT_EQ(last_line(run_script("io.x'y", ShortcutKind::Steam)),
              R"(exec /usr/bin/open -W -b 'io.x'\''y' --args --play --exit-with-game)");
    // The identifier gets a ".play" suffix and is XML-escaped. Passing false leaves out the icon
    // key.
    const std::string plist = info_plist("a&b", ShortcutKind::Play, false);
    EXPECT_NE(plist.find("  <key>CFBundleIdentifier</key>\n  <string>a&amp;b.play</string>\n"),
              std::string::npos)
        << plist;
    EXPECT_EQ(plist.find("CFBundleIconFile"), std::string::npos);
    EXPECT_TRUE(plist.ends_with("  <key>LSUIElement</key>\n  <true/>\n</dict>\n</plist>\n"))
        << plist;
    EXPECT_NE(info_plist("a", ShortcutKind::Steam, true)
                  .find("  <key>CFBundleIconFile</key>\n  <string>AppIcon</string>\n"),
              std::string::npos);
}

TEST(PlayBundle, written_replaced_and_foreign_ones_left_alone) {
    TempDir dir;
    const fs::path launcher = dir / "Launcher.app";
    fs::create_directories(launcher / "Contents/Resources");
    EXPECT_EQ(bundle_icns(launcher), std::nullopt);
    write_text(launcher / "Contents/Resources/B.icns", "b");
    write_text(launcher / "Contents/Resources/A.icns", "a");
    write_text(launcher / "Contents/Resources/C.png", "c");
    // A.icns wins over B.icns even though B was written first, and the .png is ignored.
    EXPECT_EQ(bundle_icns(launcher), launcher / "Contents/Resources/A.icns");
    write_text(launcher / "Contents/Resources/icon.icns", "i");
    // Once icon.icns exists it is chosen over the others.
    EXPECT_EQ(bundle_icns(launcher), launcher / "Contents/Resources/icon.icns");

    // Without an icon: no Resources folder.
    const fs::path desk = dir / "Desktop";
    const auto plain = write_kind(desk, "a&b", std::nullopt, ShortcutKind::Play);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(*plain, desk / "Play Vesperun.app");
    EXPECT_FALSE(fs::exists(*plain / "Contents/Resources"));
    // The run script has to be executable.
    EXPECT_EQ(::access((*plain / "Contents/MacOS/play").c_str(), X_OK), 0);
    EXPECT_TRUE(is_ours(*plain, "a&b", ShortcutKind::Play));
    EXPECT_FALSE(is_ours(*plain, "a&b", ShortcutKind::Steam));

    // A second write replaces our own, now with the icon.
    const auto again = write_kind(desk, "a&b", bundle_icns(launcher), ShortcutKind::Play);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(read_text(*again / "Contents/Resources/AppIcon.icns"), "i");

    // Ours of the other kind, or the user's own folder, is never touched.
    const auto steam = write_kind(desk, "a&b", std::nullopt, ShortcutKind::Steam);
    // Our own Play bundle under the same name blocks a Steam write, with the same message a
    // foreign one gets.
    ASSERT_FALSE(steam);
    EXPECT_EQ(steam.error(),
              (desk / "Play Vesperun.app").string() + ": something else already has that name");
    const fs::path users = dir / "user";
    fs::create_directories(users / "Play Vesperun.app/mine");
    // A user's folder of that name is refused, and its contents stay.
    EXPECT_FALSE(write_kind(users, "a&b", std::nullopt, ShortcutKind::Play));
    EXPECT_TRUE(fs::exists(users / "Play Vesperun.app/mine"));
}

TEST(PlayBundle, play_requested_after_the_program_name) {
    using Args = std::vector<std::string>;
    // The first argument is the program name, so --play there does not count. The check is
    // case-sensitive.
    EXPECT_FALSE(requested(Args{"--play"}));
    EXPECT_FALSE(requested(Args{}));
    EXPECT_TRUE(requested(Args{"prog", "--x", "--play"}));
    EXPECT_FALSE(requested(Args{"prog", "--Play"}));
}
