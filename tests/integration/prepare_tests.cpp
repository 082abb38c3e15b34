// The headless preparation, end to end with the stand-in port.
#include "prepare/build_times.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

using namespace testing_support;

namespace {

fs::path data_root(const TempDir& home) {
    return data_root_of(home);
}

// Splits on newlines; getline drops the piece after a final newline, so "a\n\nb\n" gives {"a", "",
// "b"}, which keeps the blank line the refusal test looks for.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(Prepare, BuildsTheStandInAndTheBridgeCanPlayIt) {
    TempDir home;
    const fs::path copy = make_copy(home.path());
    const LauncherRun run = run_launcher(home.path(), {"--prepare", "--game", copy.string()});
    ASSERT_EQ(run.code, 0) << run.out;
    const auto lines = lines_of(run.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Your copy: " + copy.string() + " (NPQR47213, version 01.00)"),
              lines.end());
    // Starting below zero lets the first progress fraction, even 0.000, pass the non-decreasing
    // check.
    double last = -1;
    int progress_lines = 0;
    for (const auto& line : lines) {
        if (!line.starts_with("progress "))
            continue;
        ++progress_lines;
        // Progress lines read "progress F.FFF label": "progress " is nine characters, so the
        // fraction is the five from index 9 and the label starts at 15; "progress 1.000 Ready to
        // play" gives 1.0 and "Ready to play".
        const double f = std::stod(line.substr(9, 5));
        EXPECT_GE(f, last) << line;
        last = f;
        const std::string text = line.substr(15);
        // Built once for the whole loop; every label shown must be one of these stages.
        static const std::set<std::string> labels = {"Checking your copy of the game",
                                                     "Checking Apple's Command Line Tools",
                                                     "Checking what the build needs",
                                                     "Getting the ps3recomp toolkit",
                                                     "Setting up Python for the translators",
                                                     "Copying your game folder",
                                                     "Copying the port's sources",
                                                     "Translating the game's code",
                                                     "Translating the SPU programs",
                                                     "Translating the SPU job modules",
                                                     "Compiling the game (the longest step)",
                                                     "Finishing the install",
                                                     "Ready to play"};
        EXPECT_TRUE(labels.contains(text)) << line;
    }
    EXPECT_GT(progress_lines, 5);
    // The run must end on full progress, with nothing printed after it.
    EXPECT_EQ(lines.back(), "progress 1.000 Ready to play");
    EXPECT_TRUE(fs::is_regular_file(data_root(home) / "install/install.json"));
    EXPECT_TRUE(fs::is_regular_file(data_root(home) / "logs/install.log"));
    // The stages it timed are this machine's record for the next build's progress.
    const BuildTimes times = read_build_times(data_root(home));
    // One successful build leaves exactly one timed run, and it includes the compile stage.
    ASSERT_EQ(times.runs.size(), 1u);
    EXPECT_TRUE(
        std::ranges::any_of(times.runs[0], [](const auto& s) { return s.first == "compile"; }));

    Bridge bridge(home.path(), {}, {{"STANDIN_RUN_SECONDS", "30"}});
    const Json settings = bridge.value("get_settings");
    EXPECT_EQ(settings["installDir"], (data_root(home) / "install").string());
    EXPECT_EQ(settings["gamePaths"], Json::array({copy.string()}));
    const Json status = bridge.value("get_status");
    ASSERT_TRUE(status["install"].is_object()) << status.dump();
    EXPECT_EQ(status["install"]["layout"], "install");
    EXPECT_EQ(status["install"]["title"], "Vesperun");
    // The status carries the icon inline as a base64 PNG data URL.
    EXPECT_TRUE(status["icon"].get<std::string>().starts_with("data:image/png;base64,"));
    const Json started = bridge.value("play", {{"diagnostic", false}});
    EXPECT_EQ(started["log"], (data_root(home) / "logs/game.log").string());
    EXPECT_EQ(bridge.value("get_status")["gameRunning"], true);
    bridge.value("stop_game");
    // The player's Stop ended it: no crash.
    EXPECT_EQ(bridge.wait_event("game-exit"), signal_event(SIGTERM, "SIGTERM", true));
    EXPECT_EQ(bridge.value("get_status")["gameRunning"], false);
}

TEST(Prepare, RefusalsAndFailuresEndWithTheirCodes) {
    TempDir home;
    const fs::path copy = make_copy(home.path());
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        int code;
        std::string closing_part;
    };
    // Bad or missing game arguments end with 40, a missing prerequisite with 41, network with 42,
    // and both a disk failure and a failed compile stage with 43; "--game=" and a trailing
    // "--game" both count as no game.
    const std::vector<Case> cases = {
        {"no game", {"--prepare", "--game="}, {}, 40, "No copy of the game given"},
        {"game last", {"--prepare", "--game"}, {}, 40, "No copy of the game given"},
        {"wrong copy", {"--prepare", "--game", (home / "nothing").string()}, {}, 40, "isn't there"},
        {"prerequisite",
         {"--prepare", "--game", copy.string()},
         {{"STANDIN_FAIL", "prereq"}},
         41,
         "Missing: "},
        {"network", {"--prepare", "--game", copy.string()}, {{"STANDIN_FAIL", "network"}}, 42, ""},
        {"disk", {"--prepare", "--game", copy.string()}, {{"STANDIN_FAIL", "disk"}}, 43, ""},
        {"stage",
         {"--prepare", "--game", copy.string()},
         {{"STANDIN_FAIL", "stage:compile"}},
         43,
         ""},
    };
    // All cases share one home, so the check after the loop also covers the stage case, where the
    // toolkit stage ran before compile failed.
    for (const auto& c : cases) {
        const LauncherRun run = run_launcher(home.path(), c.args, c.env);
        EXPECT_EQ(run.code, c.code) << c.what << "\n" << run.out;
        const auto lines = lines_of(run.out);
        ASSERT_GE(lines.size(), 2u) << c.what;
        EXPECT_TRUE(lines.back().starts_with("Exit code " + std::to_string(c.code) + ": "))
            << c.what;
        // Every ending is a blank line followed by "Exit code N: " and the reason.
        EXPECT_EQ(lines[lines.size() - 2], "") << c.what;
        EXPECT_NE(run.out.find(c.closing_part), std::string::npos) << c.what << "\n" << run.out;
    }
    // Stages timed in a failed build (the toolkit ran before compile failed) are not kept.
    EXPECT_FALSE(fs::exists(build_times_path(data_root(home))));
    // A broken settings file is the launcher's own problem.
    write_text(data_root(home) / "launcher.json", "{\"aniso\": 2.5}");
    // A settings file holding this content ends the preparation with code 46.
    EXPECT_EQ(run_launcher(home.path(), {"--prepare", "--game", copy.string()}).code, 46);
}

TEST(Prepare, ASecondPreparationEndsAtOnce) {
    TempDir home;
    const fs::path copy = make_copy(home.path());
    // The data folder must exist before the lock file inside it can be opened.
    fs::create_directories(data_root(home));
    // Another preparation holds the lock.
    const int fd = ::open((data_root(home) / "prepare.lock").c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the test fail at once instead of waiting if something else already holds the
    // lock.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The descriptor stays open, and the lock held, until the launcher has finished.
    const LauncherRun run = run_launcher(home.path(), {"--prepare", "--game", copy.string()});
    ::close(fd);
    // A held lock ends the run with 44 and a message instead of waiting.
    EXPECT_EQ(run.code, 44) << run.out;
    EXPECT_NE(run.out.find("Another setup of Vesperun is already running."), std::string::npos);
}
