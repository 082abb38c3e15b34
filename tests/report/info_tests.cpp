// Reading a report folder back as the page's summary.
#include "report/report.hpp"
#include "report/report_info.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(ReportInfo, RunFromTheEventsFile) {
    // Fields per line: a text time, milliseconds since the epoch, a log size, the event name and
    // its detail.
    const std::string header = "# utc\tunix_ms\tlog_bytes\tevent\tdetail\n";
    const struct {
        std::string events;
        std::optional<double> duration;
        std::optional<std::string> exit;
        bool stopped;
    } cases[] = {
        {header + "t\t1000\t0\tstart\tpid=1\nt\t3000\t0\ttick\t\nt\t4500\t9\texit\tcode=0\n", 3.5,
         "code=0", false},
        {header + "t\t3000\t0\ttick\t\nt\t4500\t9\texit\tcode=0\n", std::nullopt, "code=0", false},
        // A line whose time holds a letter is no event at all.
        {"t\t1000\t0\tstart\t\nt\t2x00\t0\tstop\t\nt\t+2000\nt\t\t0\tstop\n", 1.0, std::nullopt,
         false},
        // The last start counts; an exit without a detail field clears the earlier one.
        {"t\t1000\t0\tstart\t\r\nt\t2000\t0\tstart\t\r\nt\t2500\t0\texit\tcode=1\r\n"
         "t\t2600\t0\tstop\t\r\nt\t2700\t0\texit\r\n",
         0.7, std::nullopt, true},
        // A clock that went back gives zero, not a negative length.
        {"t\t5000\t0\tstart\t\nt\t4000\t0\texit\tsignal=9\n", 0.0, "signal=9", false},
        {"", std::nullopt, std::nullopt, false},
    };
    // Duration runs from the last start to the last line with a readable time. For example, 1000
    // to 4500 gives 3.5 s, and in the third case the "+2000" line still counts, giving 1.0. Lines
    // whose time holds a letter or is empty drop out, and with no start there is no duration at
    // all.
    for (const auto& c : cases) {
        const report::RunEvents run = report::read_events(c.events);
        EXPECT_EQ(run.duration, c.duration) << c.events;
        EXPECT_EQ(run.exit, c.exit) << c.events;
        EXPECT_EQ(run.stopped, c.stopped) << c.events;
    }
}

TEST(ReportInfo, SummarisesTheFolder) {
    TempDir root;
    const fs::path folder = *report::create(root.path(), "20240101-000000");
    write_text(folder / "surf/a.ppm", "12345");
    write_text(folder / "surf/b.png", "1");
    write_text(folder / "surf/deep/surf/c.ppm", "1");
    write_text(folder / "shaders/0001_ps.hlsl", "12");
    write_text(folder / "shaders/0001_vs.hlsl", "12");
    write_text(folder / "loose.ppm", "1");
    write_text(folder / "game.log", "0123456789");
    write_text(folder / "captures.txt", "capture 1 at x\n");
    write_text(folder / ".dump-now", "");
    write_text(folder / "crash.ips", "{}");
    fs::create_symlink(folder / "game.log", folder / "surf/link.ppm");
    ASSERT_TRUE(report::event(folder, 1000, "t", "start", "pid=1"));
    ASSERT_TRUE(report::event(folder, 3000, "t", "stop", ""));
    // The size is taken after both events are written, because the byte total counts events.tsv
    // too.
    const auto events_bytes = fs::file_size(folder / "events.tsv");
    // The zip lies beside the folder, so its 4 bytes show as zipBytes but are not part of bytes.
    write_text(report::zip_path(folder), "zip!");

    const report::Info info = report::info(folder, true);
    const Json json = to_json(info);
    std::vector<std::string> members;
    for (const auto& [name, value] : json.items())
        members.push_back(name);
    // The member order is checked, not only the values.
    EXPECT_EQ(members, (std::vector<std::string>{
                           "dir", "id", "live", "debug", "captures", "pending", "surfaces",
                           "shaders", "bytes", "logBytes", "duration", "exit", "signalName",
                           "stopped", "crashReport", "zip", "zipBytes", "triage"}));
    EXPECT_EQ(json["dir"], folder.string());
    EXPECT_EQ(json["id"], "20240101-000000");
    EXPECT_EQ(json["live"], true);
    EXPECT_EQ(json["debug"], true);
    EXPECT_EQ(json["captures"], 1);
    EXPECT_EQ(json["pending"], true);
    EXPECT_EQ(json["surfaces"], 2); // surf/a.ppm and surf/deep/surf/c.ppm
    // The two files sharing the 0001 prefix count as one shader.
    EXPECT_EQ(json["shaders"], 1);
    // Every regular file in the folder is summed: 5, 1 and 1 for the surfaces, 2 and 2 for the
    // shaders, 1 for loose.ppm, 10 for game.log, 15 for captures.txt, 2 for crash.ips, plus the
    // events. The empty trigger adds 0, and the symlink adds nothing.
    EXPECT_EQ(json["bytes"], 5 + 1 + 1 + 2 + 2 + 1 + 10 + 15 + 2 + events_bytes);
    EXPECT_EQ(json["logBytes"], 10);
    EXPECT_EQ(json["duration"], 2.0);
    EXPECT_EQ(json["exit"], nullptr);
    EXPECT_EQ(json["stopped"], true);
    EXPECT_EQ(json["crashReport"], true);
    EXPECT_EQ(json["zip"], report::zip_path(folder).string());
    EXPECT_EQ(json["zipBytes"], 4);
    // No triage file was written, so triage is null.
    EXPECT_EQ(json["triage"], nullptr);
}

TEST(ReportInfo, AnOldOrEmptyFolderReadsAsNothing) {
    TempDir root;
    // crash.ips is a directory here, which does not count as a crash report.
    fs::create_directories(root / "r/crash.ips");
    write_text(root / "r/events.tsv", "t\t1\t0\tstart\t\xff\n");
    const Json json = to_json(report::info(root / "r", false));
    EXPECT_EQ(json["debug"], false); // events.tsv is not UTF-8 text
    EXPECT_EQ(json["duration"], nullptr);
    EXPECT_EQ(json["crashReport"], false);
    EXPECT_EQ(json["zip"], nullptr);
    EXPECT_EQ(json["zipBytes"], 0);
    EXPECT_EQ(json["logBytes"], 0);

    // A folder that does not exist still yields a summary, with its name as the id and zeros for
    // the counts.
    const Json gone = to_json(report::info(root / "gone", false));
    EXPECT_EQ(gone["id"], "gone");
    EXPECT_EQ(gone["bytes"], 0);
    EXPECT_EQ(gone["captures"], 0);
    EXPECT_EQ(gone["pending"], false);
}
