/*
 * Checks the PNG codec three ways: encode_png then decode_png must give back the same pixels, the
 * encoder's output must satisfy an independent strict reader, and PNGs built chunk by chunk here
 * must decode to the expected RGBA or be refused with a message. The hand-built files use
 * libdeflate for the zlib stream and each chunk's CRC-32. A Fixture holds the header fields and
 * raw scanlines; png_of turns it into the signature, IHDR, optional PLTE and tRNS, one IDAT and
 * IEND, and its flags can spoil either CRC.
 */
#include "formats/png.hpp"

#include "support/png_check.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// PNG stores every 32-bit field big-endian.
void put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// One chunk: length, type, data, CRC over type and data.
void chunk(Bytes& out, const std::string& type, const Bytes& data, bool good_crc = true) {
    put32(out, uint32_t(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers type and data but not the length; flipping its low bit gives a CRC that
    // cannot match.
    const uint32_t crc = libdeflate_crc32(0, body.data(), body.size());
    put32(out, good_crc ? crc : crc ^ 1);
}

// IDAT needs the zlib wrapper, not raw deflate; the buffer is sized to the worst case, then shrunk
// to what was written.
Bytes zlib(const Bytes& raw) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(9);
    Bytes out(libdeflate_zlib_compress_bound(c, raw.size()));
    out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// The defaults describe a 1x1 8-bit RGBA picture with no scanlines, so a case that sets no rows
// gets an IDAT that inflates to nothing.
struct Fixture {
    uint32_t width = 1, height = 1;
    uint8_t depth = 8, colour = 6; // colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    Bytes rows = {};               // the scanlines, each led by its filter byte
    std::optional<Bytes> palette = std::nullopt;
    std::optional<Bytes> trns = std::nullopt;
    bool good_ihdr_crc = true, good_idat_crc = true;
};

Bytes png_of(const Fixture& f) {
    // The fixed 8-byte PNG signature.
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, f.width);
    put32(ihdr, f.height);
    // All three are 0: deflate, adaptive filtering, no interlacing.
    ihdr.insert(ihdr.end(), {f.depth, f.colour, 0, 0, 0}); // compression, filter, interlace
    chunk(out, "IHDR", ihdr, f.good_ihdr_crc);
    if (f.palette)
        chunk(out, "PLTE", *f.palette);
    if (f.trns)
        chunk(out, "tRNS", *f.trns);
    chunk(out, "IDAT", zlib(f.rows), f.good_idat_crc);
    chunk(out, "IEND", {});
    return out;
}

// Alpha runs 0, 50, ... 250 across the six pixels, so a round trip must keep transparency per
// pixel, fully transparent included.
RgbaImage checker() {
    RgbaImage image{3, 2, {}};
    for (int i = 0; i < 6; ++i)
        image.pixels.insert(image.pixels.end(),
                            {uint8_t(i * 40), uint8_t(255 - i), 7, uint8_t(i * 50)});
    return image;
}

TEST(Png, encode_then_decode_gives_the_same_pixels) {
    const RgbaImage image = checker();
    const auto bytes = encode_png(image);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto back = decode_png(*bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->width, 3u);
    EXPECT_EQ(back->height, 2u);
    EXPECT_EQ(back->pixels, image.pixels);
}

// The file read by a strict reader of our own, not the decoder we ship: the
// three chunks with good CRCs, an RGBA header, every row Up-filtered, and the
// pixels back when the filter is undone, over bytes that wrap around when
// subtracted.
TEST(Png, encoded_file_is_standard_up_filtered_rgba) {
    RgbaImage image{61, 23, {}};
    uint32_t state = 12345;
    for (size_t i = 0; i < size_t{61} * 23 * 4; ++i) {
        // A linear congruential sequence gives bytes whose differences to the row above often wrap
        // below zero.
        state = state * 1103515245u + 12345u;
        image.pixels.push_back(uint8_t(state >> 16));
    }
    const auto bytes = encode_png(image);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto file =
        png_check::read({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    ASSERT_TRUE(file);
    // Width 61 (0x3d), height 23 (0x17), depth 8, colour type 6, then compression, filter and
    // interlace 0.
    EXPECT_EQ(file->ihdr, std::string("\0\0\0\x3d\0\0\0\x17\x08\x06\0\0\0", 13));
    const size_t stride = 61 * 4;
    // Each row is one filter byte followed by 61 * 4 = 244 pixel bytes.
    ASSERT_EQ(file->raw.size(), (stride + 1) * 23);
    Bytes pixels;
    for (size_t y = 0; y < 23; ++y) {
        EXPECT_EQ(file->raw[y * (stride + 1)], '\x02') << "row " << y;
        for (size_t i = 0; i < stride; ++i) {
            // Undoing Up: each byte is the stored one plus the byte above, mod 256; the first row
            // adds 0.
            const uint8_t above = y > 0 ? pixels[(y - 1) * stride + i] : 0;
            pixels.push_back(uint8_t(uint8_t(file->raw[y * (stride + 1) + 1 + i]) + above));
        }
    }
    EXPECT_EQ(pixels, image.pixels);
    const auto back = decode_png(*bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->pixels, image.pixels);
}

TEST(Png, other_pixel_formats_become_rgba) {
    struct Case {
        const char* name;
        Fixture fixture;
        Bytes pixels;
    };
    // Expected conversions: 16-bit samples keep their high byte (0xABCD gives 0xAB); 2-bit grey
    // scales by 85, so 0b11 and 0b01 give 255 and 85; palette index 1 picks 4, 5, 6 and its tRNS
    // entry 9 as alpha.
    const std::vector<Case> cases = {
        {"grey", {.colour = 0, .rows = {0, 90}}, {90, 90, 90, 255}},
        {"grey 16-bit",
         {.depth = 16, .colour = 0, .rows = {0, 0xAB, 0xCD}},
         {0xAB, 0xAB, 0xAB, 255}},
        {"grey and alpha", {.colour = 4, .rows = {0, 10, 20}}, {10, 10, 10, 20}},
        {"RGB 16-bit", {.depth = 16, .colour = 2, .rows = {0, 1, 2, 3, 4, 5, 6}}, {1, 3, 5, 255}},
        {"grey, 2 bits, two pixels",
         {.width = 2, .depth = 2, .colour = 0, .rows = {0, 0b11010000}},
         {255, 255, 255, 255, 85, 85, 85, 255}},
        {"palette with transparency",
         {.depth = 8,
          .colour = 3,
          .rows = {0, 1},
          .palette = Bytes{1, 2, 3, 4, 5, 6},
          .trns = Bytes{255, 9}},
         {4, 5, 6, 9}},
    };
    for (const auto& c : cases) {
        const auto image = decode_png(png_of(c.fixture));
        ASSERT_TRUE(image) << c.name << ": " << image.error();
        EXPECT_EQ(image->pixels, c.pixels) << c.name;
    }
}

// Input from a user's files: every one of these is refused with a text, never a crash.
TEST(Png, hostile_input_is_refused) {
    const Bytes good = *encode_png(checker());
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error; // the exact text, where it is ours
    };
    // An empty expected text means any non-empty message passes. 8192 x 8192 RGBA would need 256
    // MiB of pixels, while the fixture supplies one byte of scanlines.
    const std::vector<Case> cases = {
        {"empty", {}, ""},
        {"signature only", Bytes(good.begin(), good.begin() + 8), ""},
        {"truncated in the header", Bytes(good.begin(), good.begin() + 20), ""},
        {"truncated in the data", Bytes(good.begin(), good.end() - 20), ""},
        {"too wide", png_of({.width = 9000, .height = 10}), "9000x10: not an icon size"},
        {"huge both ways", png_of({.width = 0x7FFFFFFF, .height = 0x7FFFFFFF}), ""},
        {"largest sides, too much memory", png_of({.width = 8192, .height = 8192, .rows = {0}}),
         ""},
        {"zero width", png_of({.width = 0}), ""},
        {"bad header CRC", png_of({.rows = {0, 1, 2, 3, 4}, .good_ihdr_crc = false}), ""},
        {"bad data CRC", png_of({.rows = {0, 1, 2, 3, 4}, .good_idat_crc = false}), ""},
        {"palette without PLTE", png_of({.colour = 3, .rows = {0, 0}}), ""},
        {"bad bit depth", png_of({.depth = 3, .colour = 0, .rows = {0, 0}}), ""},
        {"short scanlines", png_of({.width = 4, .height = 4, .rows = {0, 1, 2}}), ""},
    };
    for (const auto& c : cases) {
        const auto image = decode_png(c.bytes);
        ASSERT_FALSE(image) << c.name;
        EXPECT_FALSE(image.error().empty()) << c.name;
        // The exact wording is checked only where the case gives it.
        if (!c.error.empty()) {
            EXPECT_EQ(image.error(), c.error) << c.name;
        }
    }
}

// Compressed data that inflates far past what the header declares: only the
// declared picture is read.
TEST(Png, decompression_bomb_gives_only_the_declared_picture) {
    // 64 MiB of zeros, while the 1x1 RGBA header needs 5 bytes: a filter byte and one pixel.
    const Bytes bomb_rows(64u << 20, 0);
    const auto image = decode_png(png_of({.rows = bomb_rows}));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->pixels, (Bytes{0, 0, 0, 0}));
}

TEST(Png, encode_refuses_pixels_that_do_not_match_the_size) {
    RgbaImage image = checker();
    // Leaves 23 bytes for a 3x2 picture that needs 24.
    image.pixels.pop_back();
    EXPECT_FALSE(encode_png(image));
}

} // namespace
