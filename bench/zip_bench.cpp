// Packs and reads about 200 MB of mixed files with the zip module and with
// Info-ZIP side by side, and prints both times and their ratio.
//   zip_bench [FOLDER]   (default: a fresh folder under the system's temp folder)
#include "app/files.hpp"
#include "platform/process.hpp"
#include "formats/zipfile.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fast, reproducible source of bytes; quality does not matter here.
struct XorShift {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

void save(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    if (auto done = write_file_atomic(path, path.string() + ".tmp", bytes); !done) {
        std::fprintf(stderr, "%s\n", done.error().c_str());
        std::exit(1);
    }
}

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

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double run_timed(platform::Command command) {
    command.out = platform::Stdio::null();
    const auto start = std::chrono::steady_clock::now();
    const auto code = platform::run(command);
    const double took = seconds_since(start);
    if (!code || *code != 0) {
        std::fprintf(stderr, "%s failed\n", command.program.c_str());
        std::exit(1);
    }
    return took;
}

double megabytes(uint64_t bytes) {
    return static_cast<double>(bytes) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const bool own_folder = argc < 2;
    const fs::path work = own_folder ? fs::temp_directory_path() / "vesperun-zip-bench" : argv[1];
    fs::remove_all(work);
    const fs::path data = work / "data";

    XorShift rng;
    int files = 40 + 6;
    const uint64_t total =
        make_frames(data, rng) + make_logs(data, rng) + make_small_files(data, rng, files);
    std::printf("data: %d files, %.1f MB\n\n", files, megabytes(total));

    // Ours: read every file and write the archive, as a save export does.
    auto start = std::chrono::steady_clock::now();
    std::vector<zipfile::Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(data)) {
        if (!item.is_regular_file())
            continue;
        const auto mtime = std::chrono::file_clock::to_sys(item.last_write_time());
        entries.push_back({fs::relative(item.path(), work).generic_string(),
                           read_file(item.path(), 1ull << 30).value(),
                           static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                     mtime.time_since_epoch())
                                                     .count())});
    }
    const double ours_gather = seconds_since(start);
    const auto write_start = std::chrono::steady_clock::now();
    if (auto done = zipfile::write(work / "ours.zip", entries); !done) {
        std::fprintf(stderr, "%s\n", done.error().c_str());
        return 1;
    }
    const double ours_write = seconds_since(write_start);
    const double ours_pack = seconds_since(start);
    entries.clear();
    entries.shrink_to_fit();

    platform::Command zip("zip", {"-6", "-r", "-q", "info-zip.zip", "data"});
    zip.cwd = work;
    const double theirs_pack = run_timed(zip);

    std::printf(
        "pack  zipfile::write   %7.3f s  (read files %.3f s + write %.3f s)  archive %.1f MB\n",
        ours_pack, ours_gather, ours_write, megabytes(fs::file_size(work / "ours.zip")));
    std::printf("pack  zip -6 -r -q     %7.3f s  archive %.1f MB\n", theirs_pack,
                megabytes(fs::file_size(work / "info-zip.zip")));
    std::printf("pack  ratio zipfile/zip  %.2f\n\n", ours_pack / theirs_pack);

    const zipfile::ZipLimits limits{65535, 1ull << 30, 4ull << 30};
    start = std::chrono::steady_clock::now();
    const auto read = zipfile::read(work / "ours.zip", limits);
    const double ours_read = seconds_since(start);
    if (!read) {
        std::fprintf(stderr, "%s\n", read.error().c_str());
        return 1;
    }
    const double theirs_test =
        run_timed(platform::Command("unzip", {"-t", "-q", (work / "ours.zip").string()}));
    std::printf("read  zipfile::read    %7.3f s  (%zu files)\n", ours_read, read->size());
    std::printf("read  unzip -t -q      %7.3f s\n", theirs_test);
    std::printf("read  ratio zipfile/unzip  %.2f\n", ours_read / theirs_test);

    if (own_folder)
        fs::remove_all(work);
    return 0;
}
