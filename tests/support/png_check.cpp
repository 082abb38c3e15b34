/*
 * Parses a PNG byte string strictly: one IHDR, one IDAT and one IEND chunk in that order, each
 * with a valid CRC and nothing after them, an 8-bit RGB or RGBA header, and zlib data that
 * inflates to exactly the expected size. `read` gives the header fields and the rows still
 * filtered. `unfiltered` then undoes a Sub filter on an RGB result, so it needs a `Png` that came
 * from `read`.
 */
#include "support/png_check.hpp"

#include <libdeflate.h>
#include <memory>

namespace png_check {
namespace {

// Reads the four bytes at `at` as a big-endian unsigned number; the caller has already checked
// that they lie inside `b`.
uint32_t be32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

} // namespace

std::optional<Png> read(std::string_view file) {
    if (!file.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8)))
        return std::nullopt;
    size_t at = 8;
    std::string chunks[3];
    const char* kOrder[3] = {"IHDR", "IDAT", "IEND"};
    for (int i = 0; i < 3; ++i) {
        if (file.size() - at < 12)
            return std::nullopt;
        const uint32_t length = be32(file, at);
        // Subtracting rather than adding keeps a huge declared length from overflowing `at + 12 +
        // length`; the 12 bytes are the length, type and CRC around the data.
        if (file.size() - at - 12 < length || file.substr(at + 4, 4) != kOrder[i])
            return std::nullopt;
        const std::string_view typed = file.substr(at + 4, 4 + length);
        // The CRC covers the type and the data but not the length, and is stored right after the
        // data.
        if (libdeflate_crc32(0, typed.data(), typed.size()) != be32(file, at + 8 + length))
            return std::nullopt;
        chunks[i] = std::string(typed.substr(4));
        at += 12 + length;
    }
    if (at != file.size() || chunks[0].size() != 13 || !chunks[2].empty())
        return std::nullopt;
    Png png;
    png.ihdr = chunks[0];
    png.width = be32(png.ihdr, 0);
    png.height = be32(png.ihdr, 4);
    // 8-bit truecolour (3 bytes a pixel) or truecolour with alpha (4).
    const uint8_t depth = static_cast<uint8_t>(png.ihdr[8]),
                  colour = static_cast<uint8_t>(png.ihdr[9]);
    if (depth != 8 || (colour != 2 && colour != 6))
        return std::nullopt;
    const size_t samples = colour == 6 ? 4 : 3;
    // Each row is one filter byte plus its samples, so a 2-wide, 3-high RGB picture needs 3 × (1 +
    // 3 × 2) = 21 bytes.
    png.raw.resize(static_cast<size_t>(png.height) *
                   (1 + samples * static_cast<size_t>(png.width)));
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>
        inflater(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    size_t got = 0;
    // Inflating into a buffer of exactly that size fails when the data is longer, and `got`
    // catches data that is shorter.
    if (libdeflate_zlib_decompress(inflater.get(), chunks[1].data(), chunks[1].size(),
                                   png.raw.data(), png.raw.size(), &got) != LIBDEFLATE_SUCCESS ||
        got != png.raw.size())
        return std::nullopt;
    return png;
}

std::string unfiltered(const Png& png) {
    const size_t stride = 3 * static_cast<size_t>(png.width);
    std::string out;
    for (size_t y = 0; y < png.height; ++y) {
        const std::string_view row = std::string_view(png.raw).substr(y * (stride + 1), stride + 1);
        const size_t start = out.size();
        // Byte 0 of each row is its filter byte and is skipped. `left` is the output byte one
        // pixel (three bytes) back in the same row, or 0 for the first pixel; at i = 4 it is
        // out[start]. The sum wraps modulo 256.
        for (size_t i = 1; i <= stride; ++i) {
            const uint8_t left = i > 3 ? static_cast<uint8_t>(out[start + i - 4]) : 0;
            out += static_cast<char>(static_cast<uint8_t>(row[i]) + left);
        }
    }
    return out;
}

} // namespace png_check
