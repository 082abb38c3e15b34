// The findings about a session's end: their kinds, and a Stop that is no crash.
#include "report/report_info.hpp"
#include "report/session_end.hpp"
#include "report/triage.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>

using namespace testing_support;

namespace {

// Builds an Issue with only the four fields the tests vary; kind, value and signalName stay as
// default-constructed.
report::Issue finding(std::string category, std::string severity, std::string title,
                      uint64_t count) {
    report::Issue issue;
    issue.category = std::move(category);
    issue.severity = std::move(severity);
    issue.title = std::move(title);
    issue.count = count;
    return issue;
}

} // namespace

TEST(SessionEnd, TheQuotedEventGivesTheFindingItsKind) {
    const struct {
        std::string example;
        std::string kind;
        std::optional<uint64_t> value;
        std::optional<std::string> signal;
    } cases[] = {
        {"exit signal=" + std::to_string(SIGSEGV), "exit-signal", SIGSEGV, "SIGSEGV"},
        {"exit signal=" + std::to_string(SIGTERM), "exit-signal", SIGTERM, "SIGTERM"},
        // A number no host gives a name keeps its number only.
        {"exit signal=99", "exit-signal", 99, std::nullopt},
        {"exit signal=99999999999", "exit-signal", 99999999999u, std::nullopt},
        {"exit code=3", "exit-code", 3, std::nullopt},
        {"crash-report file=Vesperun1Recomp-2024.ips", "crash-report", std::nullopt, std::nullopt},
        // Log lines, and events that are not the end, stay findings of the log.
        {"[spu] error: SPU thread 3 failed", "", std::nullopt, std::nullopt},
        {"exit signal=", "", std::nullopt, std::nullopt},
        {"exit signal=11 and more", "", std::nullopt, std::nullopt},
        {"exit unknown", "", std::nullopt, std::nullopt},
        {"the game exit code=3", "", std::nullopt, std::nullopt},
        {"", "", std::nullopt, std::nullopt},
    };
    // Each case starts from the same crash finding, so only the quoted example decides kind, value
    // and signal name. A whole "exit signal=N", "exit code=N" or "crash-report file=" event sets
    // the kind. Extra text, a missing number or a different start leaves kind empty.
    for (const auto& c : cases) {
        report::Issue issue = finding("crash", "error", "the game was ended by signal", 1);
        report::mark_end_finding(issue, c.example);
        EXPECT_EQ(issue.kind, c.kind) << c.example;
        EXPECT_EQ(issue.value, c.value) << c.example;
        EXPECT_EQ(issue.signalName, c.signal) << c.example;
    }
}

TEST(SessionEnd, TheSignalAnExitDetailNames) {
    const struct {
        std::string detail;
        std::optional<std::string> name;
    } cases[] = {
        {"signal=" + std::to_string(SIGSEGV), "SIGSEGV"},
        {"signal=" + std::to_string(SIGBUS), "SIGBUS"},
        {"signal=99", std::nullopt},
        {"signal=4294967307", std::nullopt}, // 11 past 32 bits: no wrap to SIGSEGV
        {"code=11", std::nullopt},
        {"unknown", std::nullopt},
    };
    // Only a signal= detail whose number the host knows as a signal gets a name, and a code=
    // detail never does.
    for (const auto& c : cases)
        EXPECT_EQ(report::exit_signal_name(c.detail), c.name) << c.detail;
}

TEST(SessionEnd, AStopTakesTheEndOutOfTheErrorsAndNothingElse) {
    report::Triage found;
    found.errors = 3;
    found.warnings = 1;
    found.categories = {{"spu", 2}, {"crash", 2}};
    found.top = {finding("spu", "error", "SPU thread N failed", 2),
                 finding("crash", "error", "the game was ended by signal 15", 1),
                 finding("crash", "error", "fatal: out of memory", 1),
                 finding("spu", "warn", "SPU slow", 1)};
    // Only the second finding is marked as the session's end: SIGTERM, with a count of 1.
    found.top[1].kind = "exit-signal";
    found.top[1].value = SIGTERM;

    report::Triage kept = found;
    // Without a player stop, the triage comes back unchanged.
    report::settle_session_end(kept, report::StoppedByPlayer::No);
    EXPECT_EQ(kept.errors, 3u);
    EXPECT_EQ(kept.top, found.top);

    report::Triage stopped = found;
    report::settle_session_end(stopped, report::StoppedByPlayer::Yes);
    // The stop takes the end finding's count of 1 off errors, 3 to 2, and off the crash category,
    // 2 to 1; warnings stay as they were.
    EXPECT_EQ(stopped.errors, 2u);
    EXPECT_EQ(stopped.warnings, 1u);
    // The crash line of the log stays a crash; the ordering follows the new counts.
    EXPECT_EQ(stopped.categories,
              (std::vector<std::pair<std::string, uint64_t>>{{"spu", 2}, {"crash", 1}}));
    // The end finding keeps its place, now an info-level stop that still carries its signal value.
    EXPECT_EQ(stopped.top[1].kind, "stopped");
    EXPECT_EQ(stopped.top[1].severity, "info");
    EXPECT_EQ(stopped.top[1].value, SIGTERM);
    for (const size_t other : {0, 2, 3})
        EXPECT_EQ(stopped.top[other], found.top[other]);

    // Counts that say less than the findings never wrap around.
    report::Triage short_counts = found;
    // errors is already 0 and there is no crash category to lower, so both stay as given.
    short_counts.errors = 0;
    short_counts.categories = {{"spu", 2}};
    report::settle_session_end(short_counts, report::StoppedByPlayer::Yes);
    EXPECT_EQ(short_counts.errors, 0u);
    EXPECT_EQ(short_counts.categories, (std::vector<std::pair<std::string, uint64_t>>{{"spu", 2}}));
}

// The port's own script on a session the player stopped, and on one that
// crashed: the folder's summary tells the two apart.
TEST(SessionEnd, ThePortsAnalysisOfAStoppedAndACrashedSession) {
    // The script comes from the port's source tree, located through VESPERUN_SOURCE_DIR.
    const fs::path port_script =
        fs::path(VESPERUN_SOURCE_DIR) / "port/vesperun1-lle/tools/log_triage.py";
    const std::string head = "# utc\tunix_ms\tlog_bytes\tevent\tdetail\n"
                             "t\t1000\t0\tstart\tpid=7\n";
    const struct {
        std::string events;
        uint64_t errors;
        std::string kind;
        std::string severity;
    } cases[] = {
        {head + "t\t2000\t20\tstop\t\nt\t2100\t20\texit\tsignal=" + std::to_string(SIGTERM) + "\n",
         0, "stopped", "info"},
        {head + "t\t2100\t20\texit\tsignal=" + std::to_string(SIGSEGV) + "\n", 1, "exit-signal",
         "error"},
    };
    // In the first case the stop line comes before the SIGTERM exit, so the script reports an
    // info-level stop and no errors. In the second, the SIGSEGV exit with no stop counts as one
    // error.
    for (const auto& c : cases) {
        TempDir folder;
        write_text(folder / "game.log", "[boot] the stand-in starts\n");
        write_text(folder / "events.tsv", c.events);
        // run_triage runs the script on the folder, and info then reads back the triage it wrote.
        ASSERT_TRUE(report::run_triage({port_script}, folder.path()));
        const report::Info info = report::info(folder.path(), false);
        ASSERT_TRUE(info.triage) << c.events;
        EXPECT_EQ(info.triage->errors, c.errors) << c.events;
        ASSERT_EQ(info.triage->top.size(), 1u) << c.events;
        EXPECT_EQ(info.triage->top[0].kind, c.kind);
        EXPECT_EQ(info.triage->top[0].severity, c.severity);
        // The categories are empty exactly when there are no errors.
        EXPECT_EQ(info.triage->categories.empty(), c.errors == 0) << c.events;
    }
}
