// The log analysis: triage.json read back, and the port's script run.
#include "report/triage.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace testing_support;

namespace {

// Sets the access and modification times to the same seconds and nanoseconds, so the staleness
// test can put two files one nanosecond apart; the result of utimensat is ignored, so a failure
// shows up only as a failed expectation later.
void set_mtime(const fs::path& path, time_t secs, long nsecs) {
    const struct timespec times[2] = {{secs, nsecs}, {secs, nsecs}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

// The expected JSON traces each member: "stale" is false because no game.log exists, "md" names
// triage.md beside the JSON, and "first" comes back as 12.0, a floating number. A category's total
// is errors plus warnings (spu 3+2=5, texture 0+5=5). Audio, whose total is 0, is dropped, and so
// are fs, whose counts are not whole and non-negative, and "other", which is not an object. The
// second and third top entries are malformed, yet each still gives one entry of defaults, so top
// keeps its length of three.
TEST(Triage, ReadsTheSummaryAndTopIssues) {
    TempDir root;
    write_text(root / "triage.json", R"({
      "version": 1,
      "summary": {"errors": 3, "warnings": 7, "expected": 2, "captures": 1,
                  "categories": {"texture": {"errors": 0, "warnings": 5},
                                 "spu": {"errors": 3, "warnings": 2},
                                 "audio": {"errors": 0, "warnings": 0},
                                 "fs": {"errors": 1.5, "warnings": -1},
                                 "other": "many"}},
      "top": [{"category": "spu", "severity": "error", "title": "SPU thread N failed",
               "count": 3, "first": 12, "last": 14.25, "example": "x"},
              {"category": 5, "count": "3", "first": "1"},
              [1, 2]]
    })");
    const auto triage = report::read_triage(root.path());
    ASSERT_TRUE(triage);
    const Json json = to_json(*triage);
    EXPECT_EQ(
        json.dump(),
        Json({{"errors", 3},
              {"warnings", 7},
              {"expected", 2},
              {"captures", 1},
              {"stale", false},
              {"md", (root / "triage.md").string()},
              {"top",
               {{{"category", "spu"},
                 {"severity", "error"},
                 {"title", "SPU thread N failed"},
                 {"count", 3},
                 {"first", 12.0},
                 {"last", 14.25},
                 {"kind", ""},
                 {"value", nullptr},
                 {"signalName", nullptr}},
                {{"category", ""},
                 {"severity", ""},
                 {"title", ""},
                 {"count", 0},
                 {"first", nullptr},
                 {"last", nullptr},
                 {"kind", ""},
                 {"value", nullptr},
                 {"signalName", nullptr}},
                {{"category", ""},
                 {"severity", ""},
                 {"title", ""},
                 {"count", 0},
                 {"first", nullptr},
                 {"last", nullptr},
                 {"kind", ""},
                 {"value", nullptr},
                 {"signalName", nullptr}}}},
              {"categories", Json::array({Json::array({"spu", 5}), Json::array({"texture", 5})})}})
            .dump());
}

// A missing triage.json and one that does not parse both give nullopt. Any JSON that parses gives
// a triage in which each badly typed member falls back alone. Counts must be non-negative integers
// that fit in 64 bits: -4, 1e2 and 2^64 each read as 0, while UINT64_MAX is kept. A "top" that is
// not an array reads as empty; inside an array, null and {} each still count as an entry. A top
// level that is not an object gives all defaults.
TEST(Triage, MalformedMembersFallBackOneByOne) {
    TempDir root;
    EXPECT_EQ(report::read_triage(root.path()), std::nullopt);
    write_text(root / "triage.json", "{\"summary\": ");
    EXPECT_EQ(report::read_triage(root.path()), std::nullopt);

    const struct {
        std::string json;
        uint64_t errors;
        size_t top;
    } cases[] = {
        {R"({"summary": {"errors": -4}, "top": {"a": 1}})", 0, 0},
        {R"({"summary": {"errors": 1e2}, "top": "x"})", 0, 0},
        {R"({"summary": {"errors": 18446744073709551615}, "top": []})", UINT64_MAX, 0},
        {R"({"summary": {"errors": 18446744073709551616}, "top": [null]})", 0, 1},
        {R"({"top": [{}, {}]})", 0, 2},
        {R"([1, 2])", 0, 0},
    };
    // Each case overwrites the same triage.json, so every read sees only that case's text.
    for (const auto& c : cases) {
        write_text(root / "triage.json", c.json);
        const auto triage = report::read_triage(root.path());
        ASSERT_TRUE(triage) << c.json;
        EXPECT_EQ(triage->errors, c.errors) << c.json;
        EXPECT_EQ(triage->top.size(), c.top) << c.json;
        EXPECT_TRUE(triage->categories.empty());
    }
}

// Staleness compares modification times strictly and to the nanosecond. Equal stamps are not
// stale, a log 1 ns newer is stale, and moving triage.json to 1001 s makes it fresh again.
TEST(Triage, StaleOnceTheLogIsNewer) {
    TempDir root;
    write_text(root / "triage.json", "{}");
    // "{}" parses, so read_triage returns a value here and the dereference has something to read.
    EXPECT_FALSE(report::read_triage(root.path())->stale); // no log
    write_text(root / "game.log", "x");
    set_mtime(root / "triage.json", 1000, 500);
    set_mtime(root / "game.log", 1000, 500);
    EXPECT_FALSE(report::read_triage(root.path())->stale);
    set_mtime(root / "game.log", 1000, 501);
    EXPECT_TRUE(report::read_triage(root.path())->stale);
    set_mtime(root / "triage.json", 1001, 0);
    EXPECT_FALSE(report::read_triage(root.path())->stale);
}

// m_dir holds the scripts; m_report is the folder that run_triage is pointed at and that the
// script receives as its first argument.
class TriageRun : public ::testing::Test {
  protected:
    // A stand-in for log_triage.py: the Python program given.
    fs::path script(const std::string& body) {
        // Every body is written under the same file name, so each error message begins with
        // "log_triage.py".
        write_text(m_dir / "log_triage.py", body);
        return m_dir / "log_triage.py";
    }
    TempDir m_dir;
    TempDir m_report;
};

// When no candidate path exists, the error asks for a rebuild. Otherwise a failure reports the
// last stderr line that is not blank, prefixed by the script name; "failed" is given when stderr
// has no such line or the process died from a signal. In the last case trailing blank lines are
// skipped, the space before the bad byte is kept, and the invalid byte becomes the Unicode
// replacement character.
TEST_F(TriageRun, FailuresGiveTheScriptsLastErrorLine) {
    const auto missing =
        report::run_triage({m_dir / "none.py", m_dir / "also-none.py"}, m_report.path());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "log_triage.py not found (rebuild or update the app)");

    const struct {
        std::string body;
        std::string error;
    } cases[] = {
        {"raise ValueError('bad line 7')\n", "log_triage.py: ValueError: bad line 7"},
        {"import sys\nsys.exit(2)\n", "log_triage.py: failed"},
        {"import sys\nsys.stderr.write('  \\n\\n')\nsys.exit(1)\n", "log_triage.py: failed"},
        {"import os, signal\nos.kill(os.getpid(), signal.SIGKILL)\n", "log_triage.py: failed"},
        {"import sys\nsys.stderr.buffer.write(b'first\\nlast \\xff\\n\\n')\nsys.exit(3)\n",
         "log_triage.py: last \xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const auto result = report::run_triage({script(c.body)}, m_report.path());
        ASSERT_FALSE(result) << c.body;
        EXPECT_EQ(result.error(), c.error);
    }
}

// The script records its flags, arguments and stdin into the report folder. It prints far more
// than a typical pipe buffer holds, so the run returns only if that output is drained or
// discarded.
TEST_F(TriageRun, RunsIsolatedOnTheFolderAndQuiet) {
    // The script records how it was started; it writes no triage.json, which
    // is no error.
    const fs::path s = script("import json, sys\n"
                              "open(sys.argv[1] + '/seen.json', 'w').write(json.dumps(\n"
                              "    {'isolated': sys.flags.isolated, 'args': sys.argv[1:],\n"
                              "     'stdin': sys.stdin.read()}))\n"
                              "print('lots of output' * 10000)\n");
    // Through a symbolic link the script is run by its real path.
    fs::create_symlink(s, m_dir / "linked.py");
    // Candidates that do not exist are passed over; the first that exists is run.
    ASSERT_TRUE(report::run_triage({m_dir / "none.py", m_dir / "linked.py"}, m_report.path()));
    const Json seen = Json::parse(read_text(m_report / "seen.json"));
    // sys.flags.isolated is 1 only when Python was started with -I.
    EXPECT_EQ(seen["isolated"], 1);
    EXPECT_EQ(seen["args"], Json({m_report.path().string(), "--quiet"}));
    // stdin reads as empty at once, so the script cannot wait on input.
    EXPECT_EQ(seen["stdin"], "");
    EXPECT_EQ(report::read_triage(m_report.path()), std::nullopt);
}

// Runs the port's own script from the source tree on a two-line log: one spu error and one
// captured frame. It checks that read_triage understands what that script writes, including the
// triage.md it names.
TEST_F(TriageRun, ThePortsScriptWritesWhatIsReadBack) {
    write_text(m_report / "game.log", "[spu] error: SPU thread 3 failed to start\n"
                                      "[render] captured frame 61 to /tmp/r/frame.ppm\n");
    const fs::path port_script =
        fs::path(VESPERUN_SOURCE_DIR) / "port/vesperun1-lle/tools/log_triage.py";
    ASSERT_TRUE(report::run_triage({port_script}, m_report.path()));
    const auto triage = report::read_triage(m_report.path());
    ASSERT_TRUE(triage);
    EXPECT_EQ(triage->errors, 1u);
    EXPECT_EQ(triage->captures, 1u);
    ASSERT_EQ(triage->top.size(), 1u);
    EXPECT_EQ(triage->top[0].category, "spu");
    EXPECT_EQ(triage->categories, (std::vector<std::pair<std::string, uint64_t>>{{"spu", 1}}));
    EXPECT_TRUE(fs::is_regular_file(triage->md));
}
