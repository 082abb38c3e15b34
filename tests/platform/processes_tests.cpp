/*
 * Checks the process probes. counts_as_game and counts_as_rebuild classify single command lines
 * from a process listing. The higher-level probes are driven through fake ps and pgrep scripts
 * placed first on PATH, whose output comes from text files named by environment variables, so each
 * case decides what appears to run. A last test uses the real ps and pgrep with a uniquely named
 * copy of sleep to check exact-name matching and the command-line listing.
 */
#include "platform/processes.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace testing_support;

TEST(Processes, OnlyTheGameProgramPathCountsAsTheGame) {
    // Only an absolute path to build/Vesperun1Recomp at the start of the line counts, optionally
    // inside its .app bundle. The same path as another program's argument, with a suffix, or
    // relative does not. The "my games" case shows the path isn't cut at the first space.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/Users/a/port/vesperun1-lle/build/Vesperun1Recomp", true},
        {"/Users/a/port/vesperun1-lle/build/Vesperun1Recomp --fullscreen", true},
        {"/Users/a/port/vesperun1-lle/build/Vesperun1Recomp.app/Contents/MacOS/Vesperun1Recomp -x",
         true},
        {"/Users/my games/port/vesperun1-lle/build/Vesperun1Recomp", true},
        {"/usr/bin/tail -f /Users/a/port/vesperun1-lle/build/Vesperun1Recomp", false},
        {"/usr/bin/less /Users/a/port/vesperun1-lle/build/Vesperun1Recomp", false},
        {"/Users/a/port/vesperun1-lle/build/Vesperun1Recomp2", false},
        {"/Users/a/port/vesperun1-lle/build/Vesperun1Recomp.log", false},
        {"vesperun1-lle/build/Vesperun1Recomp", false},
        {"/bin/sh /Users/a/vesperun1-lle/run.sh", false},
        {"/x/vesperun1-lle/build/Vesperun1Recomp2 /x/vesperun1-lle/build/Vesperun1Recomp", false},
        {"/x/vesperun1-lle/build/Vesperun1Recomp2/vesperun1-lle/build/Vesperun1Recomp", true},
        {"", false},
    };
    // Streaming the line names the failing case in the test output.
    for (const auto& [line, counts] : cases)
        EXPECT_EQ(platform::counts_as_game(line), counts) << line;
}

TEST(Processes, WhatCountsAsARunningRebuild) {
    // Counts when a python3 interpreter (any path, version suffix or flags such as -u and -I) runs
    // tools/rebuild.py for a build. --check-json, --dry-run and --list-steps don't count. With -c
    // or -m the path is only an argument. --dry-runner counts, so options match as whole words.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/usr/bin/python3 -u /x/vesperun1-lle/tools/rebuild.py --game /g --nice 10", true},
        {"/opt/homebrew/bin/Python3.12 /x/vesperun1-lle/tools/rebuild.py", true},
        {"python3 -I /x/vesperun1-lle/tools/rebuild.py", true},
        {"/usr/bin/python3 /x/vesperun1-lle/tools/rebuild.py --check-json", false},
        {"/usr/bin/python3 /x/vesperun1-lle/tools/rebuild.py --game /g --dry-run", false},
        {"/usr/bin/python3 /x/vesperun1-lle/tools/rebuild.py --list-steps", false},
        {"/usr/bin/python3 -c import /x/vesperun1-lle/tools/rebuild.py", false},
        {"/usr/bin/python3 -m trace /x/vesperun1-lle/tools/rebuild.py", false},
        {"/usr/bin/vim /x/vesperun1-lle/tools/rebuild.py", false},
        {"/usr/bin/python3 /x/other.py", false},
        {"/usr/bin/python3 /x/vesperun1-lle/tools/rebuild.py --dry-runner", true},
    };
    for (const auto& [line, counts] : cases)
        EXPECT_EQ(platform::counts_as_rebuild(line), counts) << line;
}

// The probes ask `ps` and `pgrep` found on PATH, so a test decides what runs.
TEST(Processes, ProbesAskTheProgramsOnPath) {
    TempDir bin;
    // The fake ps prints whatever the file named by FAKE_PS holds.
    write_script(bin / "ps", "cat \"$FAKE_PS\"\n");
    // `pgrep -x NAME`, and `pgrep -l -x 'A|B'` listing "PID NAME" lines.
    write_script(bin / "pgrep",
                 "[ \"$1\" = -x ] && exec grep -qxF \"$2\" \"$FAKE_PGREP\"\n"
                 "[ \"$1\" = -l ] && grep -xE \"$3\" \"$FAKE_PGREP\" | sed 's/^/7 /'\n");
    // bin comes first so the fakes shadow the system programs, while /usr/bin and /bin still
    // supply cat, grep and sed.
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
    ScopedEnv ps("FAKE_PS", (bin / "ps.txt").string());
    ScopedEnv pgrep("FAKE_PGREP", (bin / "pgrep.txt").string());

    struct Case {
        std::string ps, pgrep;
        bool game, game_process, rebuild, rpcs3, steam;
    };
    // Empty listings mean nothing runs. The tail line shows game_running applies counts_as_game to
    // ps output. "RPCS3" and "rpcs3" both satisfy rpcs3_running, and the ps and pgrep answers vary
    // independently.
    const std::vector<Case> cases = {
        {"", "", false, false, false, false, false},
        {"/p/vesperun1-lle/build/Vesperun1Recomp --x\n", "Vesperun1Recomp\n", true, true, false,
         false, false},
        {"/usr/bin/python3 /p/vesperun1-lle/tools/rebuild.py --game /g\n", "RPCS3\n", false, false,
         true, true, false},
        {"/usr/bin/tail -f /p/vesperun1-lle/build/Vesperun1Recomp\n", "rpcs3\nsteam\n", false,
         false, false, true, true},
    };
    for (const auto& c : cases) {
        write_text(bin / "ps.txt", c.ps);
        write_text(bin / "pgrep.txt", c.pgrep);
        EXPECT_EQ(platform::game_running(), c.game) << c.ps;
        EXPECT_EQ(platform::game_process_running(), c.game_process) << c.pgrep;
        EXPECT_EQ(platform::rebuild_running(), c.rebuild) << c.ps;
        EXPECT_EQ(platform::rpcs3_running(), c.rpcs3) << c.pgrep;
        EXPECT_EQ(platform::steam_running(), c.steam) << c.pgrep;
        // The combined probe must agree with the two separate probes in every case.
        const auto both = platform::game_and_rpcs3_running();
        EXPECT_EQ(both.game_process, c.game_process) << c.pgrep;
        EXPECT_EQ(both.rpcs3, c.rpcs3) << c.pgrep;
    }
}

TEST(Processes, RealProcessListAndExactNames) {
    RealProbes real;
    TempDir dir;
    // A program with a name no other run of this test shares, so pgrep -x
    // has something exact to find and nothing else to confuse it with.
    const std::string name = "vprobe" + std::to_string(::getpid());
    std::filesystem::copy_file("/bin/sleep", dir / name);
    platform::Command c((dir / name).string(), {"30"});
    auto child = platform::spawn(c);
    ASSERT_TRUE(child);
    EXPECT_TRUE(platform::process_running(name));
    EXPECT_EQ(platform::running_among({"no-such-program", name}), std::vector{name});
    // Dropping the last character must not match, showing pgrep is asked for an exact name rather
    // than a prefix.
    EXPECT_FALSE(platform::process_running(name.substr(0, name.size() - 1)));
    bool listed = false;
    for (const auto& line : platform::process_command_lines())
        listed = listed || line == (dir / name).string() + " 30";
    EXPECT_TRUE(listed);
    ::kill(child->pid, SIGTERM);
    platform::wait(child->pid);
    // Once killed and reaped the copy is gone, so the exact-name probe reports false.
    EXPECT_FALSE(platform::process_running(name));
}
