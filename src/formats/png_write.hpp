#pragma once
// Writing PNG files of 8-bit samples from rows the caller has already
// filtered: the signature, the header, all the data in one zlib stream in one
// IDAT chunk, and the end chunk.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace png {

enum class Colour : uint8_t { Truecolour = 2, TruecolourAlpha = 6 };

/// The zlib level pictures are compressed at (the zlib library's default).
inline constexpr int kLevel = 6;

/// The PNG file of a width × height picture whose filtered rows, each led by
/// its filter-type byte, are `rows`; nothing when compressing fails.
std::optional<std::string> write(uint32_t width, uint32_t height, Colour colour,
                                 std::span<const uint8_t> rows, int level = kLevel);

} // namespace png
