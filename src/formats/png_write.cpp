#include "formats/png_write.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

namespace png {
namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
// Each chunk: its data's length, its type, the data, then the CRC of type and data.
constexpr size_t kChunkFrame = 12;
constexpr size_t kHeaderSize = 13;

char* put_u32be(char* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        *out++ = static_cast<char>((value >> shift) & 0xFF);
    return out;
}

// Writes a chunk whose data already stands after its length and type; returns
// the end of its CRC.
char* finish_chunk(char* start, std::string_view type, size_t size) {
    put_u32be(start, static_cast<uint32_t>(size));
    std::copy(type.begin(), type.end(), start + 4);
    const uint32_t crc = libdeflate_crc32(0, start + 4, 4 + size);
    return put_u32be(start + 8 + size, crc);
}

char* put_header(char* out, uint32_t width, uint32_t height, Colour colour) {
    char* data = out + 8;
    data = put_u32be(data, width);
    data = put_u32be(data, height);
    *data++ = 8;                         // bit depth
    *data++ = static_cast<char>(colour); // colour type
    *data++ = 0;                         // compression: deflate
    *data++ = 0;                         // filter method: adaptive
    *data++ = 0;                         // interlace: none
    return finish_chunk(out, "IHDR", kHeaderSize);
}

} // namespace

std::optional<std::string> write(uint32_t width, uint32_t height, Colour colour,
                                 std::span<const uint8_t> rows, int level) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    if (!compressor)
        return std::nullopt;
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rows.size());
    const size_t room = kSignature.size() + 3 * kChunkFrame + kHeaderSize + bound;
    std::string file;
    // The compressed data goes straight to its place in the file, unfilled before.
    file.resize_and_overwrite(room, [&](char* out, size_t) -> size_t {
        char* at = std::copy(kSignature.begin(), kSignature.end(), out);
        at = put_header(at, width, height, colour);
        const size_t packed =
            libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), at + 8, bound);
        if (packed == 0)
            return 0;
        at = finish_chunk(at, "IDAT", packed);
        at = finish_chunk(at, "IEND", 0);
        return static_cast<size_t>(at - out);
    });
    if (file.empty())
        return std::nullopt;
    return file;
}

} // namespace png
