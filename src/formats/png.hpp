#pragma once
// Pictures as 8-bit RGBA, and PNG decoding and encoding with fixed limits.
#include "app/result.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

/// Width × height pixels, row by row from the top-left, each red, green, blue,
/// alpha (not premultiplied).
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

namespace png {

/// The longest side a picture may have.
inline constexpr uint32_t kMaxSide = 8192;
/// What decoding one picture may take: its decoded pixels and the chunks kept
/// on the way each stay within this.
inline constexpr size_t kMemoryLimit = 64u << 20;
/// The largest single chunk the decoder accepts.
inline constexpr size_t kChunkLimit = 8u << 20;

} // namespace png

/// The first frame of a PNG as RGBA: palettes, low bit depths, transparency
/// chunks and 16-bit samples are expanded or reduced by the decoder.
Result<RgbaImage> decode_png(std::span<const uint8_t> bytes);
/// An 8-bit RGBA, non-interlaced PNG of the picture.
Result<std::vector<uint8_t>> encode_png(const RgbaImage& image);
