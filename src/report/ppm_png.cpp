#include "report/ppm_png.hpp"

#include "app/byte_reader.hpp"
#include "formats/png_write.hpp"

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

} // namespace

std::optional<std::string> ppm_to_png(std::span<const uint8_t> ppm) {
    const auto picture = parse_p6(ppm);
    if (!picture)
        return std::nullopt;
    const std::string rows = filtered_rows(*picture);
    return png::write(static_cast<uint32_t>(picture->width), static_cast<uint32_t>(picture->height),
                      png::Colour::Truecolour,
                      {reinterpret_cast<const uint8_t*>(rows.data()), rows.size()});
}

} // namespace report
