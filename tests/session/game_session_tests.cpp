/*
 * Checks how the game log is found and read, and how report folders record a run. read_game_log
 * returns the log's path, size, time and a newest tail whose JSON answer fits a byte limit. It
 * cuts at a line start where it can and turns invalid UTF-8 into U+FFFD. The report functions
 * create uniquely named run folders, append tab-separated events, list the game's environment and
 * pick a crash report by name, suffix and time. Tests use their own temporary homes and an
 * AppState whose log path changes once assume_ended is called.
 */
#include "report/debug_run.hpp"
#include "report/report.hpp"
#include "session/game_session.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace testing_support;

TEST(GameLog, TailLimitsAndBeforeAnyStart) {
    TempDir home;
    const fs::path data = data_root_of(home);
    AppState state;
    const auto normal = data / "logs/game.log";
    // Before any game has started, the log path is logs/game.log under the data root.
    EXPECT_EQ(game_log_path(state, data), normal);
    EXPECT_EQ(log_paths(state, Settings{}, data),
              (Json{{"game", normal.string()}, {"saves", (data / "gamedata").string()}}));
    // A missing log is not an error; it answers with exists false and every other field zero or
    // empty.
    auto missing = read_game_log(state, data, std::nullopt);
    ASSERT_TRUE(missing);
    EXPECT_EQ(to_json(*missing), (Json{{"path", normal.string()},
                                       {"exists", false},
                                       {"size", 0},
                                       {"modified", 0},
                                       {"text", ""},
                                       {"truncated", false}}));

    // 10000 bytes in lines of 100 (99 letters and a line feed).
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += std::string(99, static_cast<char>('a' + i % 26)) + "\n";
    write_text(normal, text);
    struct utimbuf times {
        1000000000, 1000000000
    };
    ::utime(normal.c_str(), &times);
    // A limit of 10 still reads the last 4096 bytes, from offset 5904. The partial line up to the
    // next line feed is dropped, so the text starts at offset 6000 and holds 4000 bytes.
    auto tail = read_game_log(state, data, 10);
    ASSERT_TRUE(tail);
    EXPECT_TRUE(tail->exists);
    EXPECT_EQ(tail->size, 10000u);
    EXPECT_EQ(tail->modified, 1000000000u);
    EXPECT_TRUE(tail->truncated);
    // The last 4096 bytes begin 96 bytes into a line; that partial line goes.
    EXPECT_EQ(tail->text, text.substr(10000 - 4000));
    auto whole = read_game_log(state, data, std::nullopt);
    EXPECT_EQ(whole->text, text);
    EXPECT_FALSE(whole->truncated);

    // Once the game is taken as ended with a given log, that path is read instead of the default.
    state.game.assume_ended(home / "other.log");
    write_text(home / "other.log", "\xff ok");
    // The lone 0xff byte is not valid UTF-8 and becomes the three-byte encoding of U+FFFD.
    EXPECT_EQ(read_game_log(state, data, 1e12)->text, "\xEF\xBF\xBD ok");
}

TEST(Report, FoldersEventsAndCrashReports) {
    TempDir root;
    auto first = report::create(root / "reports", "20240101-000000");
    // Asking for the same name twice gives the second folder a -2 suffix rather than reusing the
    // first.
    auto second = report::create(root / "reports", "20240101-000000");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->filename(), "20240101-000000-2");
    EXPECT_TRUE(fs::is_directory(*first / "surf") && fs::is_directory(*first / "shaders") &&
                fs::is_directory(*first / "shots"));
    write_text(*first / "game.log", "12345");
    // log_bytes is the size of the folder's game.log when the event is written, here 5.
    ASSERT_TRUE(report::event(*first, 1000, "1970-01-01 00:00:01", "start", "pid=7"));
    // Tabs and line feeds in the detail become spaces so each event stays one row; the carriage
    // return is kept.
    ASSERT_TRUE(report::event(*first, 2000, "1970-01-01 00:00:02", "exit", "a\tb\nc\rd"));
    EXPECT_EQ(read_text(*first / "events.tsv"), "# utc\tunix_ms\tlog_bytes\tevent\tdetail\n"
                                                "1970-01-01 00:00:01\t1000\t5\tstart\tpid=7\n"
                                                "1970-01-01 00:00:02\t2000\t5\texit\ta b c\rd\n");
    const auto env = report::env(*first);
    // The tenth pair points the dump trigger at a .dump-now file inside this report folder.
    EXPECT_EQ(env.size(), 19u);
    EXPECT_EQ(env[9], (std::pair<std::string, std::string>{"PS3RECOMP_METAL_DUMP_TRIGGER",
                                                           (*first / ".dump-now").string()}));

    const auto crashes = root / "crashes";
    auto at = [&](const std::string& name, time_t secs) {
        write_text(crashes / name, "x");
        struct utimbuf t {
            secs, secs
        };
        ::utime((crashes / name).c_str(), &t);
    };
    at("Vesperun1Recomp-old.ips", 100);
    at("Vesperun1Recomp-new.crash", 300);
    at("Vesperun1Recomp-newest.txt", 400);
    at("Other-newest.ips", 400);
    at("Vesperun1Recomp-mid.ips", 200);
    // Only files with the given name prefix and a crash-report suffix count, and the newest of
    // them that is not older than the cutoff wins. At 150 the .crash at 300 beats the .ips at 200,
    // and the .txt at 400 is passed over.
    EXPECT_EQ(report::find_crash_report(crashes, "Vesperun1Recomp", 150),
              crashes / "Vesperun1Recomp-new.crash");
    // At 301 the .crash is too old and the only newer file for this name is the .txt, so nothing
    // is found.
    EXPECT_EQ(report::find_crash_report(crashes, "Vesperun1Recomp", 301), std::nullopt);
    EXPECT_EQ(report::find_crash_report(root / "none", "Vesperun1Recomp", 0), std::nullopt);
}

TEST(Report, SessionExitWritesTheEnd) {
    TempDir root;
    const auto folder = *report::create(root.path(), "run");
    // A normal exit writes its code, a signal writes its number, and a default-constructed status
    // writes "unknown".
    report::session_exit(folder, {platform::ExitStatus::Kind::Exited, 3}, 0);
    report::session_exit(folder, {platform::ExitStatus::Kind::Signaled, 15}, 0);
    report::session_exit(folder, {}, 0);
    const std::string events = read_text(folder / "events.tsv");
    EXPECT_NE(events.find("\texit\tcode=3\n"), std::string::npos);
    EXPECT_NE(events.find("\texit\tsignal=15\n"), std::string::npos);
    EXPECT_NE(events.find("\texit\tunknown\n"), std::string::npos);
}

// Control characters take six bytes each in the JSON answer: 8 MiB of NUL
// bytes would make a 48 MiB answer, past what a command may answer. The tail
// kept is the newest part whose answer fits the limit.
TEST(GameLog, LimitBoundsTheAnswerNotOnlyTheBytesRead) {
    TempDir home;
    const fs::path data = data_root_of(home);
    AppState state;
    const fs::path log = home / "game.log";
    state.game.assume_ended(log);
    const double limit = 8388608;
    // The file is also larger than the limit in raw bytes, so the read itself is cut before the
    // answer limit applies.
    write_text(log, "old line\n" + std::string(8u << 20, '\0'));
    const auto nul = read_game_log(state, data, limit);
    ASSERT_TRUE(nul);
    EXPECT_TRUE(nul->truncated);
    // Each NUL costs six bytes in the answer, so 8388608 / 6 = 1398101 of them fit and "old line"
    // is cut off.
    EXPECT_EQ(nul->text, std::string((8u << 20) / 6, '\0'));
    // The 200 bytes of slack cover the other JSON members around the text.
    EXPECT_LE(json_text(to_json(*nul)).size(), limit + 200);

    // Invalid bytes become U+FFFD, three bytes each; the cut never splits one.
    write_text(log, std::string(6000, '\xff') + "\nend\n");
    const auto invalid = read_game_log(state, data, 4096);
    ASSERT_TRUE(invalid);
    EXPECT_TRUE(invalid->truncated);
    // The last 4096 raw bytes are 4091 invalid bytes followed by "\nend\n"; cutting at the first
    // line feed leaves only "end\n".
    EXPECT_EQ(invalid->text, "end\n");
    write_text(log, "a\n" + std::string(2000, '\xff'));
    const auto no_break = read_game_log(state, data, 4096);
    // The file is only 2002 bytes, but its 2000 invalid bytes would answer as 6000. The newest
    // 1365 replacement characters (4095 bytes) fit, and "a\n" is dropped with the rest.
    EXPECT_EQ(no_break->text, [] {
        std::string out;
        for (int i = 0; i < 4096 / 3; ++i)
            out += "\xEF\xBF\xBD";
        return out;
    }());
}
