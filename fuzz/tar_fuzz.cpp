// Arbitrary bytes as an update archive (tar, gzip or not): it may be refused,
// but nothing is ever written outside the folder it is unpacked into, and
// what it leaves there holds no link out of it.
#include "update/unpack.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder of this run, with a sibling that nothing may touch.
struct Place {
    fs::path root = fs::temp_directory_path() / ("vesperun-tar-fuzz-" + std::to_string(::getpid()));
    fs::path target = root / "target";
    fs::path outside = root / "outside";
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Place place;
    std::error_code ec;
    fs::remove_all(place.root, ec);
    fs::create_directories(place.target);
    fs::create_directories(place.outside);
    const fs::path archive = place.root / "update.tar.gz";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                  static_cast<std::streamsize>(size));
    const auto unpacked = unpack_archive(archive, place.target);
    // Nothing beside the target but the archive and the untouched sibling.
    size_t beside = 0;
    for (const auto& entry : fs::directory_iterator(place.root)) {
        (void)entry;
        ++beside;
    }
    if (beside != 3 || !fs::is_empty(place.outside))
        std::abort();
    if (unpacked && !links_stay_inside(place.target))
        std::abort();
    fs::remove_all(place.root, ec);
    return 0;
}
