#include "report/ppm_png.hpp"

#include "app/byte_reader.hpp"

#include <libdeflate.h>
#include <memory>

namespace report {
namespace {

bool is_ppm_space(uint8_t c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Skips white space and "#" comments (up to, not including, the line feed).
void skip_filler(ByteReader& in) {
    for (;;) {
        const auto next = in.at(in.position(), 1);
        if (!next)
            return;
        if (is_ppm_space((*next)[0])) {
            in.skip(1);
        } else if ((*next)[0] == '#') {
            while (const auto c = in.at(in.position(), 1)) {
                if ((*c)[0] == '\n')
                    break;
                in.skip(1);
            }
        } else {
            return;
        }
    }
}

// A run of ASCII digits after white space and comments; nothing when empty or too large.
std::optional<size_t> header_number(ByteReader& in) {
    skip_filler(in);
    size_t value = 0;
    size_t digits = 0;
    while (const auto c = in.at(in.position(), 1)) {
        const uint8_t d = (*c)[0];
        if (d < '0' || d > '9')
            break;
        if (value > (SIZE_MAX - (d - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (d - '0');
        ++digits;
        in.skip(1);
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

struct Picture {
    size_t width = 0;
    size_t height = 0;
    std::span<const uint8_t> pixels; ///< width × height RGB triples
};

std::optional<Picture> parse_p6(std::span<const uint8_t> data) {
    ByteReader in(data);
    const auto magic = in.bytes(2);
    if (!magic || (*magic)[0] != 'P' || (*magic)[1] != '6')
        return std::nullopt;
    const auto width = header_number(in);
    if (!width)
        return std::nullopt;
    const auto height = header_number(in);
    if (!height)
        return std::nullopt;
    const auto maxval = header_number(in);
    if (!maxval)
        return std::nullopt;
    // Exactly one white space byte separates the header from the pixels.
    const auto separator = in.u8();
    if (!separator || !is_ppm_space(*separator))
        return std::nullopt;
    if (*width < 1 || *width > kMaxPngSide || *height < 1 || *height > kMaxPngSide ||
        *maxval != 255)
        return std::nullopt;
    const auto pixels = in.bytes(3 * *width * *height);
    if (!pixels)
        return std::nullopt;
    return Picture{*width, *height, *pixels};
}

// Rows with filter type 1 (Sub): each byte minus the one three places before.
// Written in place, without filling the buffer first.
std::string filtered_rows(const Picture& picture) {
    const size_t stride = 3 * picture.width;
    const size_t size = (stride + 1) * picture.height;
    std::string raw;
    raw.resize_and_overwrite(size, [&](char* out, size_t) {
        for (size_t y = 0; y < picture.height; ++y) {
            const uint8_t* row = picture.pixels.data() + y * stride;
            *out++ = '\x01';
            for (size_t i = 0; i < stride; ++i)
                *out++ =
                    static_cast<char>(static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0)));
        }
        return size;
    });
    return raw;
}

std::optional<std::string> zlib_compress(std::string_view raw) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    if (!compressor)
        return std::nullopt;
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), raw.size());
    size_t n = 0;
    std::string out;
    out.resize_and_overwrite(bound, [&](char* data, size_t) {
        n = libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), data, bound);
        return n;
    });
    if (n == 0)
        return std::nullopt;
    return out;
}

void put_u32be(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Length, type, data, and the CRC-32 of type and data.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
    put_u32be(out, static_cast<uint32_t>(data.size()));
    const size_t typed_from = out.size();
    out += type;
    out += data;
    const uint32_t crc = libdeflate_crc32(0, out.data() + typed_from, out.size() - typed_from);
    put_u32be(out, crc);
}

} // namespace

std::optional<std::string> ppm_to_png(std::span<const uint8_t> ppm) {
    const auto picture = parse_p6(ppm);
    if (!picture)
        return std::nullopt;
    const auto compressed = zlib_compress(filtered_rows(*picture));
    if (!compressed)
        return std::nullopt;

    std::string header;
    put_u32be(header, static_cast<uint32_t>(picture->width));
    put_u32be(header, static_cast<uint32_t>(picture->height));
    header += '\x08'; // bit depth
    header += '\x02'; // colour type: truecolour
    header += '\x00'; // compression: deflate
    header += '\x00'; // filter method: adaptive
    header += '\x00'; // interlace: none

    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", *compressed);
    put_chunk(png, "IEND", {});
    return png;
}

} // namespace report
