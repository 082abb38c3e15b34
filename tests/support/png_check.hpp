#pragma once
// A strict reader of the PNG files we write, for checking them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace png_check {

struct Png {
    uint32_t width = 0;
    uint32_t height = 0;
    std::string ihdr; ///< the 13 header bytes
    std::string raw;  ///< the inflated picture data: a filter byte and the row, per row
};

/// Checks the signature, the chunk order IHDR, IDAT, IEND, every CRC and an
/// 8-bit RGB or RGBA header, and inflates the data; nothing when any of it is wrong.
std::optional<Png> read(std::string_view file);
/// The RGB bytes of an RGB picture with each row's Sub filter undone.
std::string unfiltered(const Png& png);

} // namespace png_check
