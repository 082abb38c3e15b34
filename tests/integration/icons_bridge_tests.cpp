// The game's icon through the test bridge, with the stand-in port installed.
#include "platform/file_time.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;

namespace {

fs::path data_root(const TempDir& home) {
    return data_root_of(home);
}

// The file's identity and modification time: a rewrite (temporary file and
// rename) changes the inode.
std::pair<ino_t, long long> identity(const fs::path& path) {
    // A file that cannot be stat'ed yields {0, 0} rather than an error.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {0, 0};
    // Seconds and nanoseconds fold into one count, e.g. 2 s and 5 ns give 2000000005, so a rewrite
    // within the same second still differs.
    return {st.st_ino, platform::modified_time(st).tv_sec * 1000000000LL +
                           platform::modified_time(st).tv_nsec};
}

} // namespace

TEST(IconsBridge, status_composes_the_icon_once_and_the_game_gets_its_path) {
    TempDir home;
    prepare_stand_in(home.path());
    const fs::path icon = data_root(home) / "app-icon.png";
    Bridge bridge(home.path());
    Json settings = bridge.value("get_settings");
    ASSERT_FALSE(settings["gameIcon"].get<bool>());
    EXPECT_TRUE(bridge.value("get_status")["icon"].is_string());

    // Switched on behind the launcher's back: only the status can notice.
    settings["gameIcon"] = true;
    // The settings file is edited on disk rather than through the bridge, so the icon exists only
    // once get_status has run.
    write_text(data_root(home) / "launcher.json", settings.dump(2));
    EXPECT_FALSE(fs::exists(icon));
    bridge.value("get_status");
    // The test waits for the ".src" file beside the icon, not the icon itself, before reading the
    // icon.
    ASSERT_TRUE(eventually([&] { return fs::exists(icon.string() + ".src"); }));
    const auto first = identity(icon);
    // Bytes 1 to 3 of a PNG signature spell "PNG"; byte 0 is 0x89.
    EXPECT_EQ(read_text(icon).substr(1, 3), "PNG");

    bridge.value("get_status");
    const std::string preview = bridge.value("launch_preview", {{"settings", settings}});
    // The preview is given the settings with the icon on and must hand the game the composed
    // icon's path.
    EXPECT_NE(preview.find("PS3_WINDOW_ICON=" + icon.string()), std::string::npos) << preview;
    bridge.value("get_status");
    // Same inode and modification time mean neither the status calls nor the preview rewrote the
    // file.
    EXPECT_EQ(identity(icon), first) << "a later status or preview composed the icon again";

    settings["gameIcon"] = false;
    const std::string off = bridge.value("launch_preview", {{"settings", settings}});
    EXPECT_EQ(off.find("PS3_WINDOW_ICON"), std::string::npos) << off;
}

TEST(IconsBridge, development_build_is_no_package) {
    TempDir home;
    Bridge bridge(home.path());
    // Run without prepare_stand_in, the launcher has no bundle, so appBundle is null and both
    // package actions are refused with the same message.
    EXPECT_EQ(bridge.value("get_status")["appBundle"], Json());
    EXPECT_EQ(bridge.error("create_play_shortcut"),
              "the launcher is not running from an .app (development build)");
    EXPECT_FALSE(fs::exists(home / "Desktop/play-vesperun.desktop"));
    EXPECT_EQ(bridge.error("finder_icon", {{"set", true}}),
              "the launcher is not running from an .app (development build)");
    EXPECT_EQ(bridge.value("get_status")["finderIcon"], false);
}
