// The window's rebuild and prerequisite check through the bridge, with the stand-in port.
#include "app/activity.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatch.hpp"
#include "platform/processes.hpp"
#include "prepare/build_times.hpp"
#include "prepare/tracker.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sys/wait.h>
#include <thread>

using namespace testing_support;

namespace {

Json request(const fs::path& copy, const fs::path& out) {
    return Json{{"games", {copy.string()}},
                {"out", out.string()},
                {"dryRun", false},
                {"force", false},
                {"firmware", ""}};
}

// Processes whose command line mentions the folder, from the real process list.
int processes_mentioning(const std::string& text) {
    RealProbes real;
    int count = 0;
    for (const auto& line : platform::process_command_lines())
        count += line.find(text) != std::string::npos && line.find("ps -axww") == std::string::npos;
    return count;
}

} // namespace

// Without its readers and waiter a build would block on a full pipe and
// never be cleared, so a start whose threads cannot run is undone.
TEST(Rebuild, AStartWhoseReadersCannotRunLeavesNoBuildBehind) {
    TempDir home;
    const fs::path copy = make_copy(home.path());
    ScopedEnv h("HOME", home.path().string());
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    const AppPtr app = null_app();
    const CommandTable table = build_command_table();
    Result<Json> started;
    {
        FailActivityStarts no_threads("no threads left");
        started = run_command(*table.find("start_rebuild"), *app,
                              Json{{"req", request(copy, home / "built")}});
    }
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "couldn't start a background task: no threads left");
    EXPECT_EQ(app->state.rebuild_pid.get(), std::nullopt);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Rebuild, StreamsLinesThenOneExit) {
    TempDir home;
    const fs::path copy = make_copy(home.path());
    Bridge bridge(home.path(), {}, {{"STANDIN_BUILD_SPEED", "200"}});
    const fs::path out = home / "built";
    EXPECT_EQ(bridge.value("start_rebuild", {{"req", request(copy, out)}}), Json());
    ASSERT_TRUE(bridge.wait_event("rebuild-exit", std::chrono::seconds(120)).value() == 0);
    std::vector<std::string> lines;
    int exits = 0;
    for (const auto& [name, payload] : bridge.events()) {
        if (name == "rebuild-line" && !payload.get<std::string>().starts_with("LOG "))
            lines.push_back(payload.get<std::string>());
        exits += name == "rebuild-exit";
    }
    EXPECT_EQ(exits, 1);
    ASSERT_FALSE(lines.empty());
    // Standard output arrives in the script's order: plans, then stages, then DONE.
    auto first = [&](std::string_view prefix) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.starts_with(prefix); }) -
               lines.begin();
    };
    EXPECT_LT(first("PLAN "), first("PROGRESS "));
    EXPECT_LT(first("PROGRESS toolkit"), first("PROGRESS compile"));
    EXPECT_TRUE(lines.back().starts_with("DONE")) << lines.back();
    EXPECT_TRUE(fs::is_regular_file(out / "install.json"));
    EXPECT_EQ(bridge.value("get_status")["rebuildRunning"], false);
    // A build that ended well is timed, and the page's table (same shape)
    // weighs the stages as the stand-in took them, no longer as the defaults.
    ASSERT_TRUE(eventually([&] { return read_build_times(data_root_of(home)).runs.size() == 1; }));
    const Json weights = bridge.value("stage_weights");
    EXPECT_EQ(weights.size(), stage_weights().size());
    EXPECT_NE(weights["compile"], Json(50.0));
    EXPECT_TRUE(bridge.value("stage_longest").contains("compile"));
}

TEST(Rebuild, CancelEndsTheWholeTreeAndASecondStartIsRefused) {
    TempDir home;
    const fs::path copy = make_copy(home.path());
    Bridge bridge(home.path(), {}, {{"STANDIN_BUILD_SPEED", "0.5"}});
    EXPECT_EQ(bridge.value("start_rebuild", {{"req", request(copy, home / "slow")}}), Json());
    EXPECT_EQ(bridge.error("start_rebuild", {{"req", request(copy, home / "slow")}}),
              "a rebuild is already running");
    EXPECT_EQ(bridge.value("get_status")["rebuildRunning"], true);
    ASSERT_TRUE(bridge.wait_event("rebuild-line", std::chrono::seconds(30)));
    EXPECT_GT(processes_mentioning(home.path().string()), 0);
    EXPECT_EQ(bridge.value("cancel_rebuild"), Json());
    EXPECT_EQ(bridge.wait_event("rebuild-exit", std::chrono::seconds(30)), Json(-1));
    EXPECT_TRUE(eventually([&] { return processes_mentioning(home.path().string()) == 0; }));
    EXPECT_FALSE(fs::exists(build_times_path(data_root_of(home)))) << "a cancelled build is timed";
    EXPECT_EQ(bridge.value("cancel_rebuild"), Json()); // nothing running: nothing happens
}

TEST(Rebuild, CheckPrereqsMergesTheScriptsReport) {
    TempDir home;
    Bridge bridge(home.path());
    const Json p = bridge.value("check_prereqs", {{"firmware", ""}});
    EXPECT_EQ(p["os"], "linux");
    EXPECT_TRUE(p["script"].get<std::string>().ends_with("port/vesperun1-lle/tools/rebuild.py"))
        << p.dump();
    EXPECT_EQ(p["error"], Json()) << p.dump();
    EXPECT_TRUE(p["checks"].is_array() && !p["checks"].empty());
    bool python = false;
    for (const auto& item : p["checks"])
        python = python || item["name"] == "python";
    EXPECT_TRUE(python) << p.dump();
    Bridge failing(home.path(), {}, {{"STANDIN_FAIL", "prereq"}});
    const Json missing = failing.value("check_prereqs", {{"firmware", " /no/firmware "}});
    EXPECT_EQ(missing["ok"], false);
    EXPECT_NE(
        std::find(missing["brewMissing"].begin(), missing["brewMissing"].end(), Json("cmake")),
        missing["brewMissing"].end())
        << missing.dump();
}

// The folder and disk checked are the install folder the player chose, not
// the development port's own.
TEST(Rebuild, CheckPrereqsLooksAtTheChosenInstallFolder) {
    TempDir home;
    Bridge bridge(home.path());
    const fs::path chosen = home / "games/vesperun";
    const Json p =
        bridge.value("check_prereqs", {{"firmware", ""}, {"installDir", chosen.string()}});
    std::map<std::string, std::string> messages;
    for (const auto& item : p["checks"])
        messages[item["name"].get<std::string>()] = item["message"].get<std::string>();
    // The script measures free space for the same folder it reports here.
    EXPECT_EQ(messages["out"], chosen.string() + " (will be created)") << p.dump();
    EXPECT_TRUE(messages.contains("disk")) << p.dump();

    // Without a chosen folder the script checks its own default, the port.
    const Json fallback = bridge.value("check_prereqs", {{"firmware", ""}});
    for (const auto& item : fallback["checks"]) {
        if (item["name"] != "out")
            continue;
        EXPECT_EQ(item["message"].get<std::string>().find(home.path().string()), std::string::npos)
            << item.dump();
    }
}

TEST(Rebuild, InstallBrewRefusals) {
    TempDir home;
    Bridge bridge(home.path());
    EXPECT_EQ(bridge.error("install_brew", {{"packages", Json::array()}}), "nothing to install");
    EXPECT_EQ(bridge.error("install_brew", {{"packages", {"cmake", "python"}}}),
              "python: not a package this app installs");
    EXPECT_EQ(bridge.value("cancel_setup"), Json());
}
