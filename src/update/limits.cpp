/*
 * Reads free disk space less the spare reserve, and formats sizes as megabytes.
 */
#include "update/limits.hpp"


namespace update_limits {

uint64_t writable_bytes(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto space = std::filesystem::space(folder, ec);
    if (ec || space.available <= kSpareBytes)
        return 0;
    return space.available - kSpareBytes;
}

std::string megabytes(uint64_t bytes) {
    // Decimal megabytes, rounded up: 1 byte gives "1 MB", 1000001 gives "2 MB", 0 gives "0 MB".
    return std::to_string((bytes + 999999) / 1000000) + " MB";
}

} // namespace update_limits
