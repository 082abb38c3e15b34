// The installed package: `cmake --install` of this build into a folder, and the
// program started from there.
#include "shell/window_module.hpp"
#include "support/support.hpp"
#include "update/blocker.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testing_support;

namespace {

#ifdef VESPERUN_WINDOW_MODULE
// Window mode of the program at `program` without a display: it loads its
// window module, then stops for want of a display. Gives its standard error
// with the dynamic loader's trace of what it loaded.
std::string window_mode_loads(const fs::path& program, const fs::path& home) {
    platform::Command command(program.string());
    command.env = {{"HOME", home.string()}, {"LD_DEBUG", "libs"}};
    command.env_remove = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                          "RECOMPLAUNCHER"};
    command.err = platform::Stdio::to_file(home / "window.err");
    auto child = platform::spawn(command);
    if (!child)
        throw std::runtime_error("cannot start the launcher: " + child.error());
    EXPECT_EQ(platform::wait(child->pid), 1);
    return read_text(home / "window.err");
}
#endif

} // namespace

TEST(Package, installed_folder_is_a_package_the_launcher_recognises) {
    TempDir dir, home;
    const fs::path pkg = dir / "Vesperun launcher";
    const auto install = platform::command_stdout(platform::Command(
        VESPERUN_CMAKE, {"--install", VESPERUN_BINARY_DIR, "--prefix", pkg.string()}));
    ASSERT_TRUE(install) << "cmake --install failed";

    const fs::path share = pkg / "share/vesperun1-launcher";
    const Json identity = Json::parse(read_text(share / "app.json"));
    EXPECT_EQ(identity["id"], VESPERUN_APP_ID);
    EXPECT_TRUE(identity["version"].is_string());
    const Json build_info = Json::parse(read_text(share / "port/BUILD_INFO.json"));
    EXPECT_TRUE(build_info["port_commit"].is_string());
    EXPECT_EQ(::access((share / "port/vesperun1-lle/run.sh").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::exists(share / "port/vesperun1-lle/tools/rebuild.py"));
    EXPECT_FALSE(fs::exists(share / "port/.gitignore"));
    const std::string entry =
        read_text(pkg / "share/applications" / (std::string(VESPERUN_APP_ID) + ".desktop"));
    EXPECT_NE(entry.find("Exec=vesperun1-launcher"), std::string::npos) << entry;

    // Moved elsewhere, it still knows itself: nothing in it names where it was made.
    const fs::path moved = dir / "moved";
    fs::rename(pkg, moved);
    const LauncherRun packaged =
        run_launcher_at(moved / "bin/vesperun1-launcher", home.path(), {"--status"});
    ASSERT_EQ(packaged.code, 0) << packaged.out;
    EXPECT_EQ(Json::parse(packaged.out)["appBundle"], moved.string());
    // Everything in it is the launcher's own, so the self-update may replace it.
    EXPECT_EQ(blocker_for(moved), std::nullopt);
#ifdef VESPERUN_WINDOW_MODULE
    // Its window is the package's own module, found from where the program now is.
    const std::string loaded = window_mode_loads(moved / "bin/vesperun1-launcher", home.path());
    const fs::path module = moved / kWindowModuleFolder / kWindowModuleFile;
    EXPECT_NE(loaded.find("calling init: " + module.string()), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("could not be loaded"), std::string::npos) << loaded;
#endif

    const LauncherRun development = run_launcher(home.path(), {"--status"});
    ASSERT_EQ(development.code, 0) << development.out;
    EXPECT_EQ(Json::parse(development.out)["appBundle"], Json());
}
