// Packs and verifies about 200 MB of mixed files with the zip module and with
// Info-ZIP side by side over several rounds, and prints the median ratios
// (Info-ZIP's time / ours), and the share of the ceiling ours reaches: the
// ceiling is libdeflate level 6 on the same files in memory on as many threads
// as ours packs with, timed beside ours in each round.
//   zip_bench [ROUNDS] [FOLDER]   (default 5 rounds in a fresh temp folder)
#include "app/files.hpp"
#include "app/parallel.hpp"
#include "formats/zipfile.hpp"
#include "side_by_side.hpp"

#include <thread>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::save;
using bench::XorShift;

// Raw RGB frames as a capture would write them: smooth gradients that move
// from frame to frame, with a little sensor-like noise in the low bits.
uint64_t make_frames(const fs::path& root, XorShift& rng) {
    constexpr int kWidth = 1280, kHeight = 720, kFrames = 40;
    uint64_t total = 0;
    for (int f = 0; f < kFrames; ++f) {
        std::string frame(size_t{kWidth} * kHeight * 3, '\0');
        size_t i = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const auto noise = static_cast<unsigned>(rng.next() & 7);
                frame[i++] = static_cast<char>((x / 5 + f * 3) & 0xFF);
                frame[i++] = static_cast<char>((y / 3 + f) & 0xFF);
                frame[i++] = static_cast<char>(((x ^ y) / 8 + noise) & 0xFF);
            }
        }
        save(root / "frames" / ("frame-" + std::to_string(f) + ".rgb"), frame);
        total += frame.size();
    }
    return total;
}

// Game logs: repetitive lines with changing numbers.
uint64_t make_logs(const fs::path& root, XorShift& rng) {
    static const char* kSystems[] = {"render", "audio", "input", "saves", "shader", "vm"};
    uint64_t total = 0;
    for (int n = 0; n < 6; ++n) {
        std::string log;
        char line[160];
        for (uint64_t frame = 0; log.size() < (10u << 20); ++frame) {
            const uint64_t r = rng.next();
            const int len = std::snprintf(
                line, sizeof line,
                "[%02u:%02u:%02u.%03u] [%s] frame %llu took %u.%u ms, draw calls %u, vram %u MB\n",
                unsigned(frame / 216000 % 24), unsigned(frame / 3600 % 60),
                unsigned(frame / 60 % 60), unsigned(r % 1000), kSystems[r % 6],
                static_cast<unsigned long long>(frame), unsigned(r >> 8 & 31),
                unsigned(r >> 16 & 9), unsigned(r >> 20 & 1023), unsigned(r >> 32 & 4095));
            log.append(line, static_cast<size_t>(len));
        }
        save(root / "logs" / ("game-" + std::to_string(n) + ".log"), log);
        total += log.size();
    }
    return total;
}

// Many small files: half settings-like text, half opaque binary.
uint64_t make_small_files(const fs::path& root, XorShift& rng, int& count) {
    uint64_t total = 0;
    for (int n = 0; n < 3000; ++n, ++count) {
        const size_t size = 1024 + rng.next() % 18000;
        std::string data;
        if (n % 2 == 0) {
            while (data.size() < size)
                data += "option_" + std::to_string(rng.next() % 200) + " = " +
                        std::to_string(rng.next() % 100000) + "\n";
        } else {
            data.resize(size);
            for (char& c : data)
                c = static_cast<char>(rng.next());
        }
        save(root / "small" / std::to_string(n % 30) / ("file-" + std::to_string(n) + ".dat"),
             data);
        total += data.size();
    }
    return total;
}

double megabytes(uint64_t bytes) {
    return static_cast<double>(bytes) / 1e6;
}

uint64_t unix_mtime(const fs::directory_entry& item) {
    const auto mtime = std::chrono::file_clock::to_sys(item.last_write_time());
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(mtime.time_since_epoch()).count());
}

// Ours as a save export does it: each file read by the thread that packs it.
void pack_ours(const fs::path& work, const fs::path& data) {
    std::vector<zipfile::Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(data)) {
        if (item.is_regular_file())
            entries.push_back({.name = item.path().lexically_relative(work).generic_string(),
                               .mtime = unix_mtime(item),
                               .source = item.path(),
                               .source_limit = 1ull << 30});
    }
    if (auto done = zipfile::write(work / "ours.zip", entries); !done) {
        std::fprintf(stderr, "%s\n", done.error().c_str());
        std::exit(1);
    }
}

// The pack row made a real archive: Info-ZIP accepts it, and every entry reads
// back as the bytes of its file.
void check_packed(const fs::path& work, const fs::path& data, const zipfile::ZipLimits& limits) {
    bench::run_tool(platform::Command("unzip", {"-t", "-q", (work / "ours.zip").string()}));
    auto read = zipfile::read(work / "ours.zip", limits);
    if (!read) {
        std::fprintf(stderr, "ours.zip: %s\n", read.error().c_str());
        std::exit(1);
    }
    size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(data))
        files += item.is_regular_file() ? 1 : 0;
    if (read->size() != files) {
        std::fprintf(stderr, "ours.zip holds %zu entries for %zu files\n", read->size(), files);
        std::exit(1);
    }
    for (const auto& entry : *read) {
        if (read_file(work / entry.name, 1ull << 30).value_or("") != entry.data) {
            std::fprintf(stderr, "ours.zip: %s does not read back as its file\n",
                         entry.name.c_str());
            std::exit(1);
        }
    }
    std::printf("checked: unzip -t accepts ours.zip, and its %zu entries read back as their files\n",
                files);
}

// libdeflate's level 6 on every file on one core: what one core can do at best.
std::vector<std::string> read_all(const fs::path& data) {
    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(data)) {
        if (item.is_regular_file())
            files.push_back(read_file(item.path(), 1ull << 30).value());
    }
    return files;
}

// The most memory a verify of the archive holds at once: the benchmark runs
// itself again with only the verify to do, and that process reports the high
// water mark of its own memory (a fresh one after exec, unlike the resource
// usage, which would count the pages of the benchmark that forked it).
double verify_peak_megabytes(const char* self, const std::string& archive) {
    const std::string command = std::string(self) + " --verify '" + archive + "'";
    FILE* child = ::popen(command.c_str(), "r");
    double kilobytes = -1;
    if (child == nullptr || std::fscanf(child, "%lf", &kilobytes) != 1 || ::pclose(child) != 0 ||
        kilobytes < 0) {
        std::fprintf(stderr, "verify in a process of its own failed\n");
        std::exit(1);
    }
    return kilobytes / 1024;
}

// The process's own high water mark of resident memory, in kilobytes.
long peak_kilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kilobytes = -1;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
            break;
    }
    if (status != nullptr)
        std::fclose(status);
    return kilobytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--verify") {
        if (!zipfile::verify(argv[2], {65535, 1ull << 30, 4ull << 30}))
            return 1;
        std::printf("%ld\n", peak_kilobytes());
        return 0;
    }
    const int rounds = bench::rounds_from(argc, argv, 5);
    const bool own_folder = argc < 3;
    const fs::path work = own_folder ? fs::temp_directory_path() / "vesperun-zip-bench" : argv[2];
    fs::remove_all(work);
    const fs::path data = work / "data";

    XorShift rng;
    int files = 40 + 6;
    const uint64_t total =
        make_frames(data, rng) + make_logs(data, rng) + make_small_files(data, rng, files);
    std::printf("data: %d files, %.1f MB, %u cores\n\n", files, megabytes(total),
                std::thread::hardware_concurrency());

    bench::compare(
        "pack: zipfile vs zip -6 -r", rounds, [&] { pack_ours(work, data); },
        [&] {
            fs::remove(work / "info-zip.zip");
            platform::Command zip("zip", {"-6", "-r", "-q", "info-zip.zip", "data"});
            zip.cwd = work;
            bench::run_tool(zip);
        });
    const zipfile::ZipLimits limits{65535, 1ull << 30, 4ull << 30};
    check_packed(work, data, limits);
    // The ceiling, timed beside ours in each round so that both see the same
    // load: libdeflate on as many threads as ours packs with, on the files
    // already in memory; the ratio is the share of it ours reaches.
    const std::vector<std::string> in_memory = read_all(data);
    const unsigned threads = worker_count(in_memory.size());
    bench::compare(
        "pack: share of the ceiling", rounds, [&] { pack_ours(work, data); },
        [&] { (void)bench::deflate_parallel_seconds(in_memory, threads); });
    const double one_core = bench::deflate_seconds(in_memory);
    std::printf("ceiling on a quiet machine: libdeflate -6 on one core %.3f s, on %u cores at "
                "best %.3f s\n",
                one_core, threads, one_core / threads);
    std::printf("archives: ours %.1f MB, Info-ZIP %.1f MB\n\n",
                megabytes(fs::file_size(work / "ours.zip")),
                megabytes(fs::file_size(work / "info-zip.zip")));

    const std::string archive = (work / "ours.zip").string();
    bench::compare(
        "verify: zipfile vs unzip -t", rounds,
        [&] {
            if (auto checked = zipfile::verify(archive, limits); !checked) {
                std::fprintf(stderr, "%s\n", checked.error().c_str());
                std::exit(1);
            }
        },
        [&] {
            bench::run_tool(platform::Command("unzip", {"-t", "-q", archive}));
        });
    if (fs::exists("/usr/bin/7zz"))
        bench::compare(
            "verify: zipfile vs 7zz t", rounds,
            [&] {
                if (auto checked = zipfile::verify(archive, limits); !checked)
                    std::exit(1);
            },
            [&] { bench::run_tool(platform::Command("7zz", {"t", "-bd", archive})); });
    std::printf("verify's peak memory: %.1f MB for a %.1f MB archive\n\n",
                verify_peak_megabytes(fs::read_symlink("/proc/self/exe").c_str(), archive), megabytes(fs::file_size(archive)));
    bench::compare(
        "read all: zipfile::read vs unzip -t", rounds,
        [&] {
            if (auto read = zipfile::read(archive, limits); !read) {
                std::fprintf(stderr, "%s\n", read.error().c_str());
                std::exit(1);
            }
        },
        [&] {
            bench::run_tool(platform::Command("unzip", {"-t", "-q", archive}));
        });

    if (own_folder)
        fs::remove_all(work);
    return 0;
}
