/*
 * Checks the pieces around prerequisites and the rebuild launch. These are merging the JSON report
 * of rebuild.py --check-json with the launcher's own items, brew_formula names and tool_path
 * ordering. They also cover the rebuild command line and environment built from a request, parsing
 * a request from JSON, and install_out's choice of install folder.
 */
#include "platform/tools.hpp"
#include "prepare/headless.hpp"
#include "prepare/prereqs.hpp"
#include "prepare/rebuild.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

TEST(Prereqs, ReportItemsReplaceTheLaunchersOwnOfTheSameName) {
    Prereqs p;
    const std::vector<CheckItem> own = {
        {"fail", "xcode-clt", "Xcode Command Line Tools not installed"},
        {"info", "mine", "kept first"}};
    // A report item replaces the own item of the same name. Own items not named in the report stay
    // first, and unknown members are ignored.
    merge_check_report(p, own, R"({"checks": [
        {"level": "ok", "name": "xcode-clt", "message": "found", "extra": 1},
        {"level": "fail", "name": "cmake", "message": "missing"}], "other": true})",
                       "");
    EXPECT_EQ(p.checks, (std::vector<CheckItem>{{"info", "mine", "kept first"},
                                                {"ok", "xcode-clt", "found"},
                                                {"fail", "cmake", "missing"}}));
    EXPECT_EQ(p.error, std::nullopt);

    Prereqs broken;
    // Unparsable stdout sets an error made of a prefix and the trimmed stderr, with the invalid
    // byte shown as U+FFFD; the own checks stay as they were.
    merge_check_report(broken, own, "Traceback: nope", "  \xff script failed \n");
    ASSERT_TRUE(broken.error);
    EXPECT_TRUE(broken.error->starts_with("rebuild.py --check-json: ")) << *broken.error;
    EXPECT_TRUE(broken.error->ends_with(" \xEF\xBF\xBD script failed")) << *broken.error;
    EXPECT_EQ(broken.checks, own);

    Prereqs incomplete;
    // An item without a message makes the whole report count as broken.
    merge_check_report(incomplete, {}, R"({"checks": [{"level": "ok", "name": "x"}]})", "");
    EXPECT_TRUE(incomplete.error);
}

TEST(Prereqs, FormulasAndTheirLimits) {
    EXPECT_EQ(brew_formula("python"), "python@3.12");
    EXPECT_EQ(brew_formula("sdl2"), "sdl2");
    // nullopt means no formula is offered for that tool.
    EXPECT_EQ(brew_formula("git"), std::nullopt);
}

TEST(Prereqs, ToolPathPutsPackageFoldersFirstOnce) {
    // /mine appears twice; tool_path must keep one copy, after the package folders and before the
    // system folders it appends.
    ScopedEnv path("PATH", "/usr/local/bin:/mine:/usr/bin:/mine");
    const std::string tp = platform::tool_path();
    EXPECT_EQ(tp.find("/usr/local/bin"), tp.rfind("/usr/local/bin"));
    EXPECT_LT(tp.find("/usr/local/bin"), tp.find("/mine"));
    EXPECT_LT(tp.find("/mine"), tp.find("/usr/bin"));
    EXPECT_EQ(tp.find("/mine"), tp.rfind("/mine"));
    EXPECT_TRUE(tp.ends_with("/usr/bin:/bin:/usr/sbin:/sbin")) << tp;
}

TEST(Rebuild, CommandLineInOrder) {
    // Fields in order: games, out, dry run, force and firmware, the firmware path padded with
    // spaces that must be trimmed.
    RebuildRequest req{{"/g1", "/g 2"}, "", true, true, "  /fw/PS3UPDAT.PUP "};
    const auto command = rebuild_command("/py", "/s/rebuild.py", req);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, "/py");
    EXPECT_EQ(command->args,
              (std::vector<std::string>{"-u", "/s/rebuild.py", "--game", "/g1", "--game", "/g 2",
                                        "--dry-run", "--force", "--firmware", "/fw/PS3UPDAT.PUP",
                                        "--nice", "10"}));
    // PATH comes first in the child's environment.
    EXPECT_EQ(command->env.front().first, "PATH");
    // The scripts sit inside the signed .app: Python must write no __pycache__ there.
    EXPECT_NE(std::find(command->env.begin(), command->env.end(),
                        std::pair<std::string, std::string>{"PYTHONDONTWRITEBYTECODE", "1"}),
              command->env.end());
    // With no games, --out is given, and without dry run, force or firmware only --nice 10
    // follows.
    req = {{}, "/out", false, false, ""};
    EXPECT_EQ(rebuild_command("/py", "/s", req)->args,
              (std::vector<std::string>{"-u", "/s", "--out", "/out", "--nice", "10"}));
    // A null dryRun is accepted, while games must be a list and force a boolean.
    EXPECT_TRUE(rebuild_request_from_json(Json{{"games", {"/g"}}, {"dryRun", nullptr}}));
    EXPECT_FALSE(rebuild_request_from_json(Json{{"games", "/g"}}));
    EXPECT_FALSE(rebuild_request_from_json(Json{{"force", 1}}));
}

TEST(Headless, InstallFolderOnlyWhenItHoldsABuild) {
    TempDir dir;
    const auto data = dir / "data";
    const auto fallback = data / "install";
    // An empty path, or a folder with neither install.json nor .rebuild, falls back to
    // data/install; surrounding spaces are trimmed.
    EXPECT_EQ(install_out("", data), fallback);
    fs::create_directories(dir / "empty");
    EXPECT_EQ(install_out((dir / "empty").string(), data), fallback);
    write_text(dir / "built/install.json", "{}");
    EXPECT_EQ(install_out(" " + (dir / "built").string() + " ", data), dir / "built");
    fs::create_directories(dir / "started/.rebuild");
    EXPECT_EQ(install_out((dir / "started").string(), data), dir / "started");
}
