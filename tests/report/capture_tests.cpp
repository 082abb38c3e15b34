// Frame captures: the trigger, the kept shot, captures.txt and the event.
#include "report/capture.hpp"
#include "report/report.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The event lines after the header, without their first three fields.
std::vector<std::string> event_tails(const fs::path& folder) {
    std::vector<std::string> out;
    std::istringstream in(read_text(folder / "events.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with('#'))
            continue;
        // Each find starts just past the previous tab, so after three rounds at points to the
        // fourth field, the event name, and the tail reads "event\tdetail".
        size_t at = 0;
        for (int i = 0; i < 3; ++i)
            at = line.find('\t', at) + 1;
        out.push_back(line.substr(at));
    }
    return out;
}

} // namespace

TEST(ReportCapture, KeepsTheLastFrameAndRecordsEachCapture) {
    TempDir root;
    const fs::path folder = *report::create(root.path(), "20240101-000000");

    // Before the game wrote any frame there is nothing to keep, but the
    // request itself is made and recorded.
    ASSERT_TRUE(report::capture(folder, "2024-01-01 00:00:05", 5000));
    EXPECT_TRUE(fs::exists(folder / ".dump-now"));
    EXPECT_TRUE(fs::is_empty(folder / "shots"));

    fs::remove(folder / ".dump-now");
    write_text(folder / "frame.ppm", "P6 1 1 255\nabc");
    write_text(folder / "game.log", "[render] captured frame 12 to x\n"
                                    "[render] captured frame 1234 to /r/frame.ppm\n[fps] 60\n");
    // The second capture copies frame.ppm to shots/shot2.ppm, named by its capture number. It
    // takes frame 1234 from the last "captured frame" line of game.log and writes .dump-now again.
    ASSERT_TRUE(report::capture(folder, "2024-01-01 00:00:09", 9000));
    EXPECT_EQ(read_text(folder / "shots/shot2.ppm"), "P6 1 1 255\nabc");
    EXPECT_EQ(read_text(folder / ".dump-now"), "");

    // captures.txt names the shot .png although it is stored as .ppm, which is the name the frame
    // gets once the report is packed.
    EXPECT_EQ(read_text(folder / "captures.txt"),
              "capture 1 at 2024-01-01 00:00:05 UTC (last whole frame: -)\n"
              "capture 2 at 2024-01-01 00:00:09 UTC (last whole frame: shots/shot2.png, frame "
              "~1234)\n");
    // Only the tails are compared, so the time fields of each line do not affect the result.
    EXPECT_EQ(event_tails(folder),
              (std::vector<std::string>{"capture\tn=1 shot=-",
                                        "capture\tn=2 frame=1234 shot=shots/shot2.png"}));
    EXPECT_EQ(report::count_captures(folder), 2u);
}

TEST(ReportCapture, FailsWithoutTheFolderAndWritesNothingElse) {
    TempDir root;
    const auto result = report::capture(root / "gone", "2024-01-01 00:00:00", 0);
    ASSERT_FALSE(result);
    // The error is the folder path followed by the system's text for the failed call.
    EXPECT_EQ(result.error(), (root / "gone").string() + ": No such file or directory");
}

TEST(ReportCapture, FrameNumberFromTheLogTail) {
    const std::string mark = "[render] captured frame ";
    // 600 KiB of filler is more than the 512 KiB tail that is read, so a mark before it is out of
    // reach while a mark after it is found.
    const std::string big(600 * 1024, 'x');
    const struct {
        std::string log;
        std::optional<uint64_t> frame;
    } cases[] = {
        {mark + "1234 to /f.ppm\n", 1234},
        {mark + "+7 to /f.ppm", 7},
        {mark + "5 to a\n" + mark + "6 to b\n", 6},
        {mark + "18446744073709551615 x", UINT64_MAX},
        // The number runs up to a space only: a line break after it is part of it.
        {mark + "9\n", std::nullopt},
        {mark + "abc to /f.ppm", std::nullopt},
        {mark + "12a to /f.ppm", std::nullopt},
        {mark + "-3 to /f.ppm", std::nullopt},
        {mark + " 3", std::nullopt},
        {mark + "18446744073709551616 x", std::nullopt},
        {"captured frame 5 to x", std::nullopt},
        // Only the last 512 KiB are read.
        {mark + "77 to x\n" + big, std::nullopt},
        {big + mark + "78 to x\n", 78},
        {"\xff\xfe" + mark + "79 to x", 79},
    };
    TempDir root;
    for (const auto& c : cases) {
        // The same game.log is rewritten for each case, and the failure message shows the first 60
        // characters of the log.
        write_text(root / "game.log", c.log);
        EXPECT_EQ(report::last_captured_frame(root / "game.log"), c.frame) << c.log.substr(0, 60);
    }
    EXPECT_EQ(report::last_captured_frame(root / "none.log"), std::nullopt);
}

TEST(ReportCapture, CountsOnlyCaptureLines) {
    TempDir root;
    EXPECT_EQ(report::count_captures(root.path()), 0u);
    write_text(root / "captures.txt",
               "capture 1 at x\r\ncapture\nCapture 2\n# capture\n capture 3\ncapture 4 at y");
    // Only the first and last lines count. The bare word, a capital C, a leading '#' and a leading
    // space each keep a line out, while a CRLF ending and a final line without a newline still
    // count, giving 2.
    EXPECT_EQ(report::count_captures(root.path()), 2u);
}
