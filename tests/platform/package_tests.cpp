// Which package the program belongs to, from where its file sits. The layouts
// are fake folders; the runs are real copies of the launcher in them.
#include "platform/package.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

void make_identity(const fs::path& package) {
    write_text(platform::package_identity_file(package), R"({"id": "x.y", "version": "1"})");
}

// A copy of the launcher at `exe`, asked for its status.
Json status_of_copy(const fs::path& exe, const fs::path& home) {
    fs::create_directories(exe.parent_path());
    fs::copy_file(VESPERUN_LAUNCHER, exe);
    const LauncherRun run = run_launcher_at(exe, home, {"--status"});
    EXPECT_EQ(run.code, 0) << run.out;
    return Json::parse(run.out);
}

} // namespace

TEST(Bundle, found_from_the_program_path) {
    TempDir dir;
    const fs::path app = dir / "Vesperun recomp.app";
    fs::create_directories(app / "Contents/MacOS");
    const fs::path linux_pkg = dir / "pkg";
    fs::create_directories(linux_pkg / "bin");
    make_identity(linux_pkg);
    fs::create_directories(dir / "bare/bin");
    fs::create_directories(dir / "Fake.app/MacOS"); // no Contents folder
    // The development build on a Mac: an .app in the build folder, beside CMakeCache.txt.
    const fs::path build = dir / "build";
    fs::create_directories(build / "vesperun1-launcher.app/Contents/MacOS");
    write_text(build / "CMakeCache.txt", "");

    struct Case {
        fs::path exe;
        std::optional<fs::path> bundle;
    };
    const std::vector<Case> cases = {
        {app / "Contents/MacOS/vesperun1-launcher", app},
        {app, app},
        {linux_pkg / "bin/vesperun1-launcher", linux_pkg},
        {linux_pkg / "vesperun1-launcher", std::nullopt},    // not in bin/
        {dir / "bare/bin/vesperun1-launcher", std::nullopt}, // no identity file
        {dir / "Fake.app/MacOS/prog", std::nullopt},
        {dir / "build/vesperun1-launcher", std::nullopt},
        {build / "vesperun1-launcher.app/Contents/MacOS/vesperun1-launcher", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::bundle_of(c.exe), c.bundle) << c.exe;
}

TEST(Bundle, copies_of_the_launcher_report_their_package) {
    TempDir dir, home;
    const fs::path app = dir / "Vesperun recomp.app";
    EXPECT_EQ(status_of_copy(app / "Contents/MacOS/vesperun1-launcher", home.path())["appBundle"],
              app.string());
    const fs::path pkg = dir / "pkg";
    make_identity(pkg);
    EXPECT_EQ(status_of_copy(pkg / "bin/vesperun1-launcher", home.path())["appBundle"],
              pkg.string());
    EXPECT_EQ(status_of_copy(dir / "loose/vesperun1-launcher", home.path())["appBundle"], Json());
}
