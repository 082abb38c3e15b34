// Debug reports through the test bridge: a debug run of the stand-in game,
// captures, the zip and the log analysis.
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include <thread>

using namespace testing_support;

namespace {

// Checks a report zip with Python's own zip and zlib code: the archive, the
// names in it, the hidden home folder and the PNG of a kept shot, pixel for
// pixel against the PPM it came from. Prints "ok" or the failure.
constexpr std::string_view kZipCheck = R"PY(
import struct, sys, zipfile, zlib
zip_path, shot_ppm, home, reports = sys.argv[1:5]

def png_pixels(png):
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, []
    while pos < len(png):
        (n,) = struct.unpack(">I", png[pos:pos + 4])
        kind, data = png[pos + 4:pos + 8], png[pos + 8:pos + 8 + n]
        (crc,) = struct.unpack(">I", png[pos + 8 + n:pos + 12 + n])
        assert zlib.crc32(kind + data) == crc, kind
        chunks.append((kind, data))
        pos += 12 + n
    assert [k for k, _ in chunks] == [b"IHDR", b"IDAT", b"IEND"], chunks
    w, h, depth, colour, comp, filt, lace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert (depth, colour, comp, filt, lace) == (8, 2, 0, 0, 0)
    raw, stride, out = zlib.decompress(chunks[1][1]), 3 * w, bytearray()
    assert len(raw) == h * (stride + 1)
    for y in range(h):
        row = bytearray(raw[y * (stride + 1):(y + 1) * (stride + 1)])
        assert row[0] == 1
        row = row[1:]
        for i in range(3, stride):
            row[i] = (row[i] + row[i - 3]) & 255
        out += row
    return w, h, bytes(out)

with zipfile.ZipFile(zip_path) as z:
    assert z.testzip() is None
    names = set(z.namelist())
    for name in ["frame.png", "shots/shot2.png", "notes.txt", "game.log", "events.tsv",
                 "captures.txt", "triage.json", "triage.md"]:
        assert name in names, (name, sorted(names))
    for name in [".dump-now", "frame.ppm", "shots/shot2.ppm"]:
        assert name not in names, name
    assert any(n.startswith("surf/") and n.endswith(".png") for n in names), sorted(names)
    log = z.read("game.log").decode()
    assert home not in log and "=~/" + reports + "/" in log, log[:400]
    assert z.read("notes.txt") == b"the sky flickers\n"
    w, h, pixels = png_pixels(z.read("shots/shot2.png"))
    ppm = open(shot_ppm, "rb").read()
    assert ppm.startswith(b"P6\n%d %d\n255\n" % (w, h)), (w, h, ppm[:20])
    assert ppm[-3 * w * h:] == pixels
print("ok")
)PY";

std::string python_check(const fs::path& dir, std::vector<std::string> args) {
    write_text(dir / "zip_check.py", kZipCheck);
    std::string script = "exec python3 -I \"$0\" \"$@\" 2>&1";
    args.insert(args.begin(), (dir / "zip_check.py").string());
    platform::Command command("/bin/sh", {"-c", script});
    command.args.insert(command.args.end(), args.begin(), args.end());
    command.out = platform::Stdio::pipe();
    auto child = platform::spawn(command);
    if (!child)
        return child.error();
    std::string out = platform::read_all(child->out);
    platform::wait(child->pid);
    return out;
}

} // namespace

TEST(ReportBridge, NoReportYet) {
    TempDir home;
    Bridge bridge(home.path());
    EXPECT_EQ(bridge.value("report_info"), Json());
    EXPECT_EQ(bridge.value("report_list"), Json::array());
    EXPECT_EQ(bridge.error("report_zip"), "no report yet: start the game in debug mode first");
    EXPECT_EQ(bridge.error("report_capture"), "the game was not started in debug mode");
    EXPECT_EQ(bridge.error("report_triage", {{"id", "../etc"}}), R"(no report "../etc")");
}

TEST(ReportBridge, DebugRunCapturesZipsAndTriages) {
    TempDir home;
    prepare_stand_in(home.path());
    fs::path report;
    {
        Bridge bridge(home.path());
        // A failed check must not leave the game running.
        const struct StopGame {
            Bridge& bridge;
            ~StopGame() { bridge.call("stop_game"); }
        } stop_on_exit{bridge};
        report = bridge.value("play", {{"diagnostic", true}})["report"].get<std::string>();
        const Json live = bridge.value("report_info");
        EXPECT_EQ(live["dir"], report.string());
        EXPECT_EQ(live["live"], true);
        EXPECT_EQ(live["debug"], true);

        // The first request finds no frame yet; the game takes the trigger,
        // leaves frame.ppm and logs the frame.
        EXPECT_EQ(bridge.value("report_capture")["captures"], 1);
        ASSERT_TRUE(eventually([&] { return !fs::exists(report / ".dump-now"); }));
        ASSERT_TRUE(fs::exists(report / "frame.ppm"));
        const Json second = bridge.value("report_capture");
        EXPECT_EQ(second["captures"], 2);
        EXPECT_EQ(second["surfaces"], 1);
        EXPECT_EQ(second["shaders"], 1);
        const std::string captures = read_text(report / "captures.txt");
        EXPECT_NE(captures.find("(last whole frame: -)\ncapture 2 at "), std::string::npos)
            << captures;
        EXPECT_NE(captures.find("(last whole frame: shots/shot2.png, frame ~"), std::string::npos)
            << captures;

        // The game takes the second trigger too before it is stopped, so its
        // log holds two captured frames.
        ASSERT_TRUE(eventually([&] { return !fs::exists(report / ".dump-now"); }));
        bridge.value("stop_game");
        ASSERT_EQ(bridge.wait_event("game-exit"), signal_event(SIGTERM, "SIGTERM", true));
        ASSERT_TRUE(bridge.wait_event("report-changed"));
        EXPECT_EQ(bridge.error("report_capture"), "the game was not started in debug mode");

        const Json zipped = bridge.value("report_zip", {{"notes", "  the sky flickers \n"}});
        EXPECT_EQ(zipped["live"], false);
        EXPECT_EQ(zipped["stopped"], true);
        EXPECT_EQ(zipped["exit"], "signal=15");
        ASSERT_TRUE(zipped["zip"].is_string()) << zipped.dump();
        EXPECT_GT(zipped["zipBytes"], 0);
        ASSERT_TRUE(zipped["triage"].is_object()) << zipped.dump();
        EXPECT_EQ(zipped["triage"]["captures"], 2);
        EXPECT_EQ(python_check(home.path(),
                               {zipped["zip"].get<std::string>(),
                                (report / "shots/shot2.ppm").string(), home.path().string(),
                                (data_root_of(home.path()) / "reports")
                                    .lexically_relative(home.path())
                                    .string()}),
                  "ok\n");
        // Notes of white space keep the earlier ones.
        bridge.value("report_zip", {{"id", report.filename().string()}, {"notes", " \t\n"}});
        EXPECT_EQ(read_text(report / "notes.txt"), "the sky flickers\n");

        // The analysis goes stale when the log grows, and fresh when it runs again.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        write_text(report / "game.log", read_text(report / "game.log") + "[x] more\n");
        EXPECT_EQ(bridge.value("report_info")["triage"]["stale"], true);
        const Json triaged = bridge.value("report_triage", {{"id", report.filename().string()}});
        EXPECT_EQ(triaged["triage"]["stale"], false);
        EXPECT_EQ(triaged["triage"]["md"], (report / "triage.md").string());
    }
    // After a restart the newest folder is the current report.
    Bridge bridge(home.path());
    const Json after = bridge.value("report_info");
    EXPECT_EQ(after["dir"], report.string());
    EXPECT_EQ(after["live"], false);
    const Json list = bridge.value("report_list");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], report.filename().string());
}
