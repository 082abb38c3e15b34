// Packing a report of 39 captured 1920x1080 frames (PPM) and a 50 MB game log
// (the size is printed): report::pack alone, and with the port's log analysis
// running as report_zip runs it, against the same work done by the usual
// tools: every frame made a PNG by `pnmtopng -sub -compression=6` (as many at
// once as there are cores), then `zip -6 -r -n .png` of the PNGs, the log and
// the notes. Several rounds, median ratios. The archive packed is checked:
// `unzip -t` accepts it and every frame in it decodes (`pngtopam`) to the
// pixels captured. Then the ceiling: the work packing cannot skip (every
// frame made a PNG at zlib level 6, the log deflated at level 6) timed on one
// core, divided among the cores.
//   report_bench [ROUNDS]
#include "app/files.hpp"
#include "report/ppm_png.hpp"
#include "report/report_pack.hpp"
#include "report/triage.hpp"
#include "settings/places.hpp"
#include "settings/settings_file.hpp"
#include "side_by_side.hpp"

#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::save;
using bench::XorShift;

void make_report(const fs::path& folder) {
    XorShift rng;
    constexpr int kWidth = 1920, kHeight = 1080;
    for (int f = 0; f < 39; ++f) {
        std::string ppm = "P6\n1920 1080\n255\n";
        ppm.reserve(ppm.size() + size_t{kWidth} * kHeight * 3);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                ppm += static_cast<char>((x / 5 + f * 3) & 0xFF);
                ppm += static_cast<char>((y / 3 + f) & 0xFF);
                ppm += static_cast<char>(((x ^ y) / 8 + (rng.next() & 7)) & 0xFF);
            }
        }
        save(folder / "frames" / ("frame-" + std::to_string(f) + ".ppm"), ppm);
    }
    static const char* kLevels[] = {"I", "I", "I", "W", "E"};
    static const char* kSystems[] = {"RSX", "SPU", "PPU", "sys_fs", "cellAudio", "VM"};
    std::string log;
    char line[200];
    for (uint64_t n = 0; log.size() < (50u << 20); ++n) {
        const uint64_t r = rng.next();
        const int len = std::snprintf(
            line, sizeof line,
            "%s %u:%02u:%02u.%06u %s: frame %llu took %u.%u ms at /home/bench/x\n", kLevels[r % 5],
            unsigned(n / 3600000 % 24), unsigned(n / 60000 % 60), unsigned(n / 1000 % 60),
            unsigned(r % 1000000), kSystems[(r >> 8) % 6], static_cast<unsigned long long>(n),
            unsigned(r >> 16 & 31), unsigned(r >> 24 & 9));
        log.append(line, static_cast<size_t>(len));
    }
    save(folder / "game.log", log);
    save(folder / "notes.txt", "It froze in the second area.\n");
}

void pack(const fs::path& folder, const std::function<void()>& analysis) {
    if (auto packed = report::pack(folder, folder / "report.zip", "/home/bench", analysis);
        !packed) {
        std::fprintf(stderr, "%s\n", packed.error().c_str());
        std::exit(1);
    }
}

// Seconds one core needs for the conversions and the deflating that a pack
// of the folder must do, whatever else it does.
double least_work_one_core(const fs::path& folder) {
    std::vector<std::string> frames, others;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file() || item.path().extension() == ".zip")
            continue;
        auto bytes = read_file(item.path(), 1ull << 30).value();
        (item.path().extension() == ".ppm" ? frames : others).push_back(std::move(bytes));
    }
    const double converting = bench::seconds_of([&] {
        for (const auto& frame : frames) {
            if (!report::ppm_to_png({reinterpret_cast<const uint8_t*>(frame.data()), frame.size()}))
                std::exit(1);
        }
    });
    return converting + bench::deflate_seconds(others);
}


// The usual tools doing what a pack does: the frames made PNGs, then zipped
// with the rest, the PNGs stored as they are.
void tools_pack(const fs::path& work, unsigned cores) {
    fs::remove_all(work / "tools");
    fs::remove(work / "tools.zip");
    fs::create_directories(work / "tools/frames");
    for (const char* name : {"game.log", "notes.txt"})
        fs::copy_file(work / "report" / name, work / "tools" / name);
    platform::Command convert(
        "sh", {"-c", "ls report/frames | sed 's/[.]ppm$//' | xargs -P " + std::to_string(cores) +
                         " -I{} sh -c 'pnmtopng -sub -compression=6 report/frames/{}.ppm > "
                         "tools/frames/{}.png'"});
    convert.cwd = work;
    bench::run_tool(convert);
    platform::Command zip("zip", {"-6", "-r", "-q", "-n", ".png", "../tools.zip", "."});
    zip.cwd = work / "tools";
    bench::run_tool(zip);
}

// The packed archive is whole and its frames are the captured pixels.
void check_packed(const fs::path& folder) {
    platform::Command test("unzip", {"-tq", (folder / "report.zip").string()});
    bench::run_tool(test);
    for (const auto& item : fs::directory_iterator(folder / "frames")) {
        const std::string stem = item.path().stem().string();
        platform::Command decode(
            "sh", {"-c", "unzip -p \"$1\" \"frames/$2.png\" | pngtopam | cmp -s - \"$3\"", "sh",
                   (folder / "report.zip").string(), stem, item.path().string()});
        if (platform::run(decode).value_or(1) != 0) {
            std::fprintf(stderr, "frames/%s.png does not decode to the captured frame\n",
                         stem.c_str());
            std::exit(1);
        }
    }
}

uint64_t bytes_below(const fs::path& folder) {
    uint64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            total += item.file_size();
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = bench::rounds_from(argc, argv, 3);
    const fs::path work = fs::temp_directory_path() / "vesperun-report-bench";
    fs::remove_all(work);
    const fs::path folder = work / "report";
    make_report(folder);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("report: 39 frames and a 50 MB log, %.0f MB in all; %u cores\n\n",
                bytes_below(folder) / 1e6, cores);

    const auto reference = [&] { tools_pack(work, cores); };
    bench::compare(
        "report pack alone vs tools", rounds, [&] { pack(folder, {}); }, reference);
    check_packed(folder);
    bench::compare(
        "report pack + triage vs tools", rounds,
        [&] {
            pack(folder, [&] {
                if (auto done = report::run_triage(folder, load_settings_file(host_places().data)); !done)
                    std::fprintf(stderr, "triage: %s\n", done.error().c_str());
            });
        },
        reference);
    std::printf("sizes: ours %.1f MB, tools %.1f MB\n", fs::file_size(folder / "report.zip") / 1e6,
                fs::file_size(work / "tools.zip") / 1e6);
    fs::remove(folder / "report.zip");
    const double one_core = least_work_one_core(folder);
    std::printf("ceiling: frames to PNG and the rest deflated at level 6 take %.3f s on one core; "
                "on %u cores at best %.3f s\n",
                one_core, cores, one_core / cores);
    fs::remove_all(work);
    return 0;
}
