// Packing a report of about 205 MB (39 captured 1920x1080 frames and a 50 MB
// game log): report::pack alone, and with the port's log analysis running as
// report_zip runs it, against `zip -6 -r` of the folder; several rounds,
// median ratios. Then the ceiling: the work packing cannot skip (every frame
// made a PNG at zlib level 6, the log deflated at level 6) timed on one core,
// divided among the cores.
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

} // namespace

int main(int argc, char** argv) {
    const int rounds = bench::rounds_from(argc, argv, 3);
    const fs::path work = fs::temp_directory_path() / "vesperun-report-bench";
    fs::remove_all(work);
    const fs::path folder = work / "report";
    make_report(folder);
    std::printf("report: 39 frames, 50 MB log\n\n");

    const auto reference = [&] {
        fs::remove(work / "info-zip.zip");
        platform::Command zip("zip", {"-6", "-r", "-q", "info-zip.zip", "report"});
        zip.cwd = work;
        bench::run_tool(zip);
    };
    bench::compare(
        "report pack alone vs zip", rounds, [&] { pack(folder, {}); }, reference);
    bench::compare(
        "report pack + triage vs zip", rounds,
        [&] {
            pack(folder, [&] {
                if (auto done = report::run_triage(folder, load_settings_file(host_places().data)); !done)
                    std::fprintf(stderr, "triage: %s\n", done.error().c_str());
            });
        },
        reference);
    const double one_core = least_work_one_core(folder);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("ceiling: frames to PNG and the rest deflated at level 6 take %.3f s on one core; "
                "on %u cores at best %.3f s\n",
                one_core, cores, one_core / cores);
    fs::remove_all(work);
    return 0;
}
