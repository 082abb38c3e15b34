#pragma once
// What the benchmarks share: timing ours and a reference tool side by side
// over several rounds, and printing each round and the median ratio
// (reference time / ours: above 1 means we are faster).
#include "app/files.hpp"
#include "formats/png.hpp"
#include "platform/process.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// A fast, reproducible source of bytes for test data; quality does not matter here.
struct XorShift {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

/// Writes a data file for a benchmark; a failure ends the program.
inline void save(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    if (auto done = write_file_atomic(path, path.string() + ".tmp", bytes); !done) {
        std::fprintf(stderr, "%s\n", done.error().c_str());
        std::exit(1);
    }
}

inline double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The seconds `rounds` runs of `work` take together.
inline double seconds_of(int rounds, const std::function<void()>& work) {
    return seconds_of([&] {
        for (int i = 0; i < rounds; ++i)
            work();
    });
}

/// An opaque picture with some detail, for the picture benchmarks.
inline RgbaImage picture(uint32_t width, uint32_t height) {
    RgbaImage image{width, height, {}};
    image.pixels.reserve(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(x * 7 ^ y), uint8_t(y * 3 + x / 5), uint8_t(x + y), 255});
    }
    return image;
}

/// The seconds libdeflate takes on one core to deflate each of `files` at
/// level 6: what one core can do at best.
inline double deflate_seconds(const std::vector<std::string>& files) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::string out;
    const double took = seconds_of([&] {
        for (const auto& f : files) {
            out.resize(f.size() + 64);
            libdeflate_deflate_compress(c, f.data(), f.size(), out.data(), out.size());
        }
    });
    libdeflate_free_compressor(c);
    return took;
}

/// libdeflate level 6 over the files on `threads` threads at once, each
/// taking the next file (the largest first): the most any packer of these
/// files could do here now, reading and writing nothing.
inline double deflate_parallel_seconds(const std::vector<std::string>& files, unsigned threads) {
    std::vector<const std::string*> order;
    for (const auto& f : files)
        order.push_back(&f);
    std::ranges::sort(order, std::greater<>(), [](const std::string* f) { return f->size(); });
    return seconds_of([&] {
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                libdeflate_compressor* c = libdeflate_alloc_compressor(6);
                std::string out;
                for (size_t i = next++; i < order.size(); i = next++) {
                    out.resize(order[i]->size() + 64);
                    libdeflate_deflate_compress(c, order[i]->data(), order[i]->size(), out.data(),
                                                out.size());
                }
                libdeflate_free_compressor(c);
            });
        }
        for (auto& w : workers)
            w.join();
    });
}

/// Runs a program to its end with its output dropped; stops the benchmark when it fails.
inline void run_tool(platform::Command command) {
    command.out = platform::Stdio::null();
    const auto code = platform::run(command);
    if (!code || *code != 0) {
        std::fprintf(stderr, "%s failed\n", command.program.c_str());
        std::exit(1);
    }
}

inline double median(std::vector<double> values) {
    std::ranges::sort(values);
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// The median seconds of `rounds` runs of `work`, each timed on its own.
inline double median_seconds(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
        times.push_back(seconds_of(work));
    return median(times);
}

/// "load 1.23 0.98 0.75": the machine's load averages, printed beside every
/// figure, since a busy machine gives other figures than a quiet one.
inline std::string load_text() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "load unknown";
    char text[64];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

/// The number of rounds: the program's first argument, else `fallback`.
inline int rounds_from(int argc, char** argv, int fallback) {
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

/// One row: ours and the reference run alternately, `rounds` times each.
/// Prints every round's times and the median ratio; gives that ratio.
inline double compare(const char* row, int rounds, const std::function<void()>& ours,
                      const std::function<void()>& reference) {
    std::vector<double> ratios, our_times, their_times;
    for (int r = 0; r < rounds; ++r) {
        const double a = seconds_of(ours);
        const double b = seconds_of(reference);
        our_times.push_back(a);
        their_times.push_back(b);
        ratios.push_back(b / a);
        std::printf("  %-28s round %d: ours %8.3f s  reference %8.3f s  ratio %5.2f\n", row, r + 1,
                    a, b, b / a);
        std::fflush(stdout);
    }
    const double ratio = median(ratios);
    std::printf("%-30s median ours %.3f s, reference %.3f s, median ratio %.2f (%s)\n\n", row,
                median(our_times), median(their_times), ratio, load_text().c_str());
    return ratio;
}

} // namespace bench
