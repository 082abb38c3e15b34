// The game session through the test bridge and direct play, with the stand-in port.
#include "app/activity.hpp"
#include "lib/command_table.hpp"
#include "app/text.hpp"
#include "lib/dispatch.hpp"
#include "platform/process.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>

using namespace testing_support;

namespace {

fs::path data_root(const TempDir& home) {
    return data_root_of(home);
}

// The process's name as ps shows it (macOS's ps gives the program's path).
std::string process_name(int pid) {
    const auto shown = platform::command_stdout(
        platform::Command("/bin/ps", {"-o", "comm=", "-p", std::to_string(pid)}));
    if (!shown)
        return "";
    return fs::path(std::string(trim(*shown))).filename().string();
}

} // namespace

class GameTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_home = new TempDir;
        s_copy = prepare_stand_in(s_home->path());
    }
    static void TearDownTestSuite() { delete s_home; }
    static TempDir* s_home;
    static fs::path s_copy;
};
TempDir* GameTest::s_home = nullptr;
fs::path GameTest::s_copy;

// Without a waiter nobody would ever clear the record of the game, so a
// start whose waiter cannot run is undone.
TEST_F(GameTest, PlayWhoseWaiterCannotStartLeavesNoGameBehind) {
    ScopedEnv home("HOME", s_home->path().string());
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    const AppPtr app = null_app();
    const CommandTable table = build_command_table();
    Result<Json> started;
    {
        FailActivityStarts no_threads("no threads left");
        started = run_command(*table.find("play"), *app, Json{{"diagnostic", false}});
    }
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "couldn't start a background task: no threads left");
    EXPECT_EQ(app->state.game.view().phase, GamePhase::Idle);
    // The game was started, then ended and reaped: this process has no child left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(GameTest, DebugRunRecordsItsExitAndTwoPlaysStartOneGame) {
    Bridge bridge(s_home->path(), {}, {{"STANDIN_RUN_SECONDS", "1"}, {"STANDIN_EXIT_CODE", "3"}});
    Json first, second;
    std::thread other([&] { second = bridge.call("play", {{"diagnostic", true}}); });
    first = bridge.call("play", {{"diagnostic", true}});
    other.join();
    ASSERT_NE(first["ok"], second["ok"]) << first.dump() << second.dump();
    const Json& failed = first["ok"] == true ? second : first;
    const Json& started = first["ok"] == true ? first : second;
    EXPECT_EQ(failed["error"], "the game is already running");
    const fs::path report = started["value"]["report"].get<std::string>();
    EXPECT_EQ(started["value"]["log"], (report / "game.log").string());
    EXPECT_EQ(bridge.wait_event("game-exit"), exited_event(3));
    EXPECT_EQ(bridge.wait_event("report-changed"), Json(3));
    const std::string events = read_text(report / "events.tsv");
    EXPECT_NE(events.find("\tstart\tpid="), std::string::npos) << events;
    EXPECT_NE(events.find("\texit\tcode=3\n"), std::string::npos) << events;
    EXPECT_NE(read_text(report / "game.log")
                  .find("PS3RECOMP_METAL_DUMP_TRIGGER=" + (report / ".dump-now").string()),
              std::string::npos);
    // The summary is written by a thread of its own.
    EXPECT_TRUE(eventually([&] {
        return read_text(report / "system.txt").find("\nenvironment given to run.sh:") !=
               std::string::npos;
    }));
    EXPECT_NE(
        read_text(report / "system.txt").find("\nenvironment given to run.sh:\n  VESPERUN1_VFS="),
        std::string::npos);
    // The session's log is the one read back.
    EXPECT_EQ(bridge.value("read_game_log")["path"], (report / "game.log").string());
}

// A game that dies by a signal the player didn't send says which one, in a
// normal run and in a debug run alike; its code stays -1 as before.
TEST_F(GameTest, GameExitNamesTheSignalOfACrash) {
    Bridge bridge(s_home->path(), {},
                  {{"STANDIN_RUN_SECONDS", "0.3"}, {"STANDIN_CRASH_SIGNAL", "SEGV"}});
    for (const bool diagnostic : {false, true}) {
        bridge.value("play", {{"diagnostic", diagnostic}});
        EXPECT_EQ(bridge.wait_event("game-exit"), signal_event(SIGSEGV, "SIGSEGV", false))
            << "diagnostic " << diagnostic;
    }
    EXPECT_EQ(bridge.wait_event("report-changed", std::chrono::seconds(40)), Json(-1));
}

TEST_F(GameTest, DirectPlayBecomesTheGame) {
    auto start = [&](std::vector<std::pair<std::string, std::string>> env) {
        platform::Command command(VESPERUN_LAUNCHER, {"--play", "--game", s_copy.string()});
        command.env = {{"HOME", s_home->path().string()}, {"RECOMPLAUNCHER", " 1 "}};
        command.env.insert(command.env.end(), env.begin(), env.end());
        command.env_remove = {"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
        command.err = platform::Stdio::pipe();
        return platform::spawn(command);
    };
    // The second start looks at the process list for the first game; the list
    // it gets holds only this test's processes, so a game of another suite
    // running beside this one doesn't count.
    RealProbes real;
    TempDir bin;
    write_script(bin / "ps", "/bin/ps \"$@\" | grep -F -- '" + s_home->path().string() + "'\n");
    ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    // The game runs until it is stopped, however slow the machine is.
    auto game = start({{"STANDIN_RUN_SECONDS", "600"}});
    ASSERT_TRUE(game);
    EXPECT_TRUE(eventually([&] { return process_name(game->pid) == "Vesperun1Recomp"; }));

    auto second = start({});
    ASSERT_TRUE(second);
    const std::string second_err = platform::read_all(second->err);
    EXPECT_EQ(platform::wait(second->pid), 44);
    EXPECT_EQ(second_err, "[launcher] --play: the game is already running\n");

    // Its end is the game's own: a stop reaches the game, which ends by that signal.
    ::kill(game->pid, SIGTERM);
    const std::string err = platform::read_all(game->err);
    const platform::ExitStatus status = platform::wait_status(game->pid);
    EXPECT_EQ(status.kind, platform::ExitStatus::Kind::Signaled);
    EXPECT_EQ(status.value, SIGTERM);
    EXPECT_EQ(err, "[launcher] --play: starting the game, log " +
                       (data_root(*s_home) / "logs/game.log").string() + "\n");
}

TEST(DirectPlay, WithoutABuildEndsWith45) {
    TempDir home;
    const fs::path copy = make_copy(home.path());
    write_text(data_root_of(home) / "launcher.json",
               "{\"installDir\": \"" + (home / "nowhere").string() + "\"}");
    const LauncherRun run =
        run_launcher(home.path(), {"--play", "--game", copy.string()}, {{"RECOMPLAUNCHER", "1"}});
    EXPECT_EQ(run.code, 45);
    const LauncherRun refused = run_launcher(
        home.path(), {"--play", "--game", (home / "x").string()}, {{"RECOMPLAUNCHER", "1"}});
    EXPECT_EQ(refused.code, 40);
}

TEST_F(GameTest, PlayBacksUpTheSavesTheGameWrote) {
    Bridge bridge(s_home->path(), {}, {{"STANDIN_RUN_SECONDS", "0.3"}});
    // The first run writes the save; the next start backs it up first.
    bridge.value("play", {{"diagnostic", false}});
    ASSERT_EQ(bridge.wait_event("game-exit"), exited_event(0));
    const Json last = bridge.value("get_status")["lastSave"];
    ASSERT_TRUE(last.is_object()) << last.dump();
    EXPECT_TRUE(last["folder"].get<std::string>().starts_with(
        (data_root(*s_home) / "gamedata/dev_hdd0/home/00000001/savedata/").string()))
        << last.dump();
    const Json started = bridge.value("play", {{"diagnostic", false}});
    ASSERT_TRUE(started["backup"].is_string()) << started.dump();
    EXPECT_EQ(started["backupError"], Json());
    ASSERT_EQ(bridge.wait_event("game-exit"), exited_event(0));
    const Json overview = bridge.value("saves_overview");
    bool listed = false;
    for (const auto& backup : overview["backups"])
        listed = listed || backup["id"] == started["backup"];
    EXPECT_TRUE(listed) << overview.dump();
}

// The game runs in the port folder, so a relative PS3_GAMEDATA_ROOT lies below
// it; the launcher lists, and reveals, the saves where the game put them.
TEST_F(GameTest, RelativeGameDataRootIsFoundWhereTheGameWritesIt) {
    Bridge bridge(s_home->path(), {}, {{"STANDIN_RUN_SECONDS", "0.3"}});
    const Json before = bridge.value("get_settings");
    Json settings = before;
    settings["extraEnv"] = "PS3_GAMEDATA_ROOT=relative-saves";
    bridge.value("save_settings", {{"settings", settings}});
    const fs::path port = bridge.value("get_status")["install"]["portDir"].get<std::string>();
    const fs::path root = port / "relative-saves";

    bridge.value("play", {{"diagnostic", false}});
    ASSERT_EQ(bridge.wait_event("game-exit"), exited_event(0));
    const fs::path slot = root / "dev_hdd0/home/00000001/savedata/NPQR47213-SLOT00";
    EXPECT_TRUE(fs::exists(slot / "PARAM.SFO")) << "the game wrote no save in " << root;
    const Json overview = bridge.value("saves_overview");
    ASSERT_EQ(overview["port"].size(), 1u) << overview.dump();
    EXPECT_EQ(overview["port"][0]["path"], slot.string());
    EXPECT_EQ(overview["portDir"], slot.parent_path().string());
    EXPECT_EQ(bridge.value("log_paths")["saves"], root.string());
    bridge.value("save_settings", {{"settings", before}});
}

TEST_F(GameTest, ExitWithGameQuitsOnlyAfterACleanExit) {
    {
        Bridge bridge(s_home->path(), {"--play", "--exit-with-game"},
                      {{"STANDIN_RUN_SECONDS", "0.3"}, {"STANDIN_EXIT_CODE", "1"}});
        EXPECT_EQ(bridge.value("take_play_request"), true);
        bridge.value("play", {{"diagnostic", false}});
        ASSERT_EQ(bridge.wait_event("game-exit"), exited_event(1));
        EXPECT_EQ(bridge.wait_exit(std::chrono::milliseconds(500)), std::nullopt);
    }
    Bridge bridge(s_home->path(), {"--play", "--exit-with-game"}, {{"STANDIN_RUN_SECONDS", "0.3"}});
    bridge.value("play", {{"diagnostic", false}});
    EXPECT_EQ(bridge.wait_exit(std::chrono::seconds(20)), 0);
}
