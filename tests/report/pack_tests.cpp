// Packing a report folder into its zip.
#include "formats/zipfile.hpp"
#include "support/png_check.hpp"
#include "report/report.hpp"
#include "report/report_pack.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <utime.h>

using namespace testing_support;

namespace {

std::map<std::string, zipfile::Entry> read_zip(const fs::path& zip) {
    std::map<std::string, zipfile::Entry> out;
    // An unreadable zip fails the test here and leaves the map empty, so the later at() calls
    // throw instead of comparing.
    auto entries = zipfile::read(zip, zipfile::kSaveArchiveLimits);
    EXPECT_TRUE(entries) << (entries ? "" : entries.error());
    if (entries) {
        for (auto& entry : *entries)
            out[entry.name] = std::move(entry);
    }
    return out;
}

} // namespace

TEST(ReportPack, FramesBecomePngAndHomeIsHidden) {
    TempDir root;
    const fs::path folder = *report::create(root.path(), "20240101-000000");
    const std::string home = "/home/tester";
    // The home path appears both inside a longer path and on its own, so every place it appears
    // must be replaced.
    write_text(folder / "game.log", "[env] DUMP=/home/tester/r/.dump-now\n/home/tester\n");
    write_text(folder / "notes.txt", "\xff at /home/tester");
    write_text(folder / "data.bin", "/home/tester");
    write_text(folder / "frame.ppm", "P6 1 1 255\n\x01\x02\x03");
    write_text(folder / "shots/shot1.ppm", "P6 1 1 255\n\x04\x05\x06");
    // The length 19 keeps the NUL bytes: 13 header characters plus three 16-bit samples.
    write_text(folder / "surf/deep.ppm", std::string("P6 1 1 65535\n\0\1\0\2\0\3", 19));
    write_text(folder / "shots/.dump-now", "kept: only the top-level trigger stays out");
    write_text(folder / ".dump-now", "");
    write_text(folder / "old.zip", "");
    write_text(folder / "triage.json.partial", "");
    // The fixed time lets the test check that the entry keeps the file's modification time.
    const struct utimbuf when { 1700000000, 1700000000 };
    ::utime((folder / "game.log").c_str(), &when);

    const fs::path zip = report::zip_path(folder);
    const auto bytes = report::pack(folder, zip, home);
    ASSERT_TRUE(bytes) << bytes.error();
    // pack returns the size of the written zip in bytes.
    EXPECT_EQ(*bytes, fs::file_size(zip));

    const auto entries = read_zip(zip);
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries)
        names.push_back(name);
    // The top-level trigger, old.zip and triage.json.partial stay out of the zip. 8-bit frames
    // become .png, while the 16-bit surface keeps .ppm.
    EXPECT_EQ(names,
              (std::vector<std::string>{"data.bin", "frame.png", "game.log", "notes.txt",
                                        "shots/.dump-now", "shots/shot1.png", "surf/deep.ppm"}));
    EXPECT_EQ(entries.at("game.log").data, "[env] DUMP=~/r/.dump-now\n~\n");
    EXPECT_EQ(entries.at("game.log").mtime, 1700000000u);
    // An invalid byte becomes U+FFFD (EF BF BD in UTF-8), and the home inside the text becomes ~.
    // data.bin keeps both its bytes and the home path.
    EXPECT_EQ(entries.at("notes.txt").data, "\xEF\xBF\xBD at ~");
    EXPECT_EQ(entries.at("data.bin").data, "/home/tester");
    EXPECT_EQ(entries.at("surf/deep.ppm").data, read_text(folder / "surf/deep.ppm"));
    const auto frame = png_check::read(entries.at("frame.png").data);
    ASSERT_TRUE(frame);
    // unfiltered undoes the PNG row filters, so the frame's three RGB bytes come back exactly.
    EXPECT_EQ(png_check::unfiltered(*frame), "\x01\x02\x03");
    const auto shot = png_check::read(entries.at("shots/shot1.png").data);
    ASSERT_TRUE(shot);
    EXPECT_EQ(png_check::unfiltered(*shot), "\x04\x05\x06");
}

TEST(ReportPack, AHomeOfOneCharacterChangesNothing) {
    TempDir root;
    write_text(root / "r/game.log", "/a/b \xff");
    // A home of "/" or an empty home is not replaced, and game.log comes out byte for byte, its
    // \xff included, unlike the repaired text in the test above.
    for (const std::string home : {"/", ""}) {
        ASSERT_TRUE(report::pack(root / "r", root / "r.zip", home));
        EXPECT_EQ(read_zip(root / "r.zip").at("game.log").data, "/a/b \xff");
    }
}

TEST(ReportPack, NothingToPack) {
    TempDir root;
    const fs::path folder = *report::create(root.path(), "20240101-000000");
    // The fresh folder holds only its empty dump folders and the trigger, none of which is packed,
    // so pack fails and writes no zip.
    write_text(folder / ".dump-now", "");
    const auto result = report::pack(folder, report::zip_path(folder), "/home/tester");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), folder.string() + ": nothing to pack");
    EXPECT_FALSE(fs::exists(report::zip_path(folder)));
}

// Frames are converted on several threads while the analysis runs: the zip
// keeps the folder's order, each frame decodes to its own pixels, and the
// analysis's files come last with what it wrote, not what was there before.
TEST(ReportPack, ParallelFramesKeepOrderAndAnalysisFilesComeLast) {
    TempDir root;
    const fs::path folder = *report::create(root.path(), "20240101-000000");
    std::map<std::string, std::string> pixels;
    for (int f = 0; f < 9; ++f) {
        std::string rgb;
        for (int i = 0; i < 64 * 48 * 3; ++i)
            rgb += static_cast<char>((i * (f + 3) / 7 + f) & 0xFF);
        const std::string name = "frames/frame-" + std::to_string(f);
        write_text(folder / (name + ".ppm"), "P6\n64 48\n255\n" + rgb);
        pixels[name + ".png"] = rgb;
    }
    write_text(folder / "game.log", "log\n");
    // A stale triage.json is placed first so that the test can tell it apart from the one the
    // analysis writes.
    write_text(folder / "triage.json", "stale\n");
    std::atomic<bool> analysed{false};
    // The last argument runs as the analysis while frames are converted, and the files it writes
    // must appear in the zip with their new contents.
    const auto packed = report::pack(folder, report::zip_path(folder), "/home/tester", [&] {
        write_text(folder / "triage.md", "# fresh\n");
        write_text(folder / "triage.json", "{\"fresh\": true}\n");
        analysed = true;
    });
    ASSERT_TRUE(packed) << packed.error();
    EXPECT_TRUE(analysed);

    const auto entries = zipfile::read(report::zip_path(folder), zipfile::kSaveArchiveLimits);
    ASSERT_TRUE(entries) << entries.error();
    std::vector<std::string> names;
    for (const auto& entry : *entries) {
        names.push_back(entry.name);
        if (!pixels.contains(entry.name))
            continue;
        const auto png = png_check::read(entry.data);
        ASSERT_TRUE(png) << entry.name;
        EXPECT_EQ(png_check::unfiltered(*png), pixels[entry.name]) << entry.name;
    }
    std::vector<std::string> expected;
    for (const auto& [name, rgb] : pixels)
        expected.push_back(name);
    // pixels is a map, so its keys frames/frame-0.png to frame-8.png come in sorted order. That is
    // the folder's order, and it comes before game.log and the two analysis files.
    expected.insert(expected.end(), {"game.log", "triage.json", "triage.md"});
    EXPECT_EQ(names, expected);
    // triage.json, second to last, holds the analysis's text, not "stale".
    EXPECT_EQ(entries->at(names.size() - 2).data, "{\"fresh\": true}\n");
    EXPECT_EQ(entries->back().data, "# fresh\n");
}
