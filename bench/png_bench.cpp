// One 1920x1080 frame from PPM to PNG: ours against pnmtopng with the same
// filter (Sub) and level (6), over several rounds; prints the median ratio.
//   png_bench [ROUNDS]
#include "app/files.hpp"
#include "report/ppm_png.hpp"
#include "side_by_side.hpp"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A captured frame: smooth gradients with a little noise in the low bits.
std::string frame_ppm(int width, int height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            ppm += static_cast<char>((x / 7 + y / 5) & 0xFF);
            ppm += static_cast<char>((y / 3 + (x >> 4)) & 0xFF);
            ppm += static_cast<char>(((x ^ y) / 8 + (state & 7)) & 0xFF);
        }
    }
    return ppm;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = bench::rounds_from(argc, argv, 7);
    const fs::path work = fs::temp_directory_path() / "vesperun-png-bench";
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path ppm = work / "frame.ppm";
    (void)write_file_atomic(ppm, work / "frame.tmp", frame_ppm(1920, 1080));

    // Both read the file and write the PNG.
    bench::compare(
        "ppm->png: ours vs pnmtopng", rounds,
        [&] {
            const auto bytes = read_file(ppm, 1 << 30).value();
            const auto png =
                report::ppm_to_png({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
            (void)write_file_atomic(work / "ours.png", work / "ours.tmp", png.value());
        },
        [&] {
            platform::Command tool("sh",
                                   {"-c", "pnmtopng -sub -compression=6 frame.ppm > theirs.png"});
            tool.cwd = work;
            bench::run_tool(tool);
        });
    std::printf("sizes: ours %ju bytes, pnmtopng %ju bytes\n",
                static_cast<uintmax_t>(fs::file_size(work / "ours.png")),
                static_cast<uintmax_t>(fs::file_size(work / "theirs.png")));
    fs::remove_all(work);
    return 0;
}
