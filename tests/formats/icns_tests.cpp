/*
 * Checks the icon container writer: square PNGs made by the shipped PNG encoder go into
 * encode_icns, and the result is compared byte for byte with a file assembled by hand, or, for
 * refused input, with the start of the error text. The helpers build that expected file:
 * four-letter type codes, 32-bit big-endian lengths and plain concatenation. The layout checked is
 * the "icns" magic, the total length, then per element its type, its length counting its own
 * 8-byte header, and the PNG unchanged.
 */
#include "formats/icns.hpp"

#include "formats/png.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Every channel byte is 0x80, so only the side and the PNG's validity matter to the tests.
Bytes png_of_side(uint32_t side) {
    RgbaImage image{side, side, Bytes(size_t(side) * side * 4, 0x80)};
    return *encode_png(image);
}

// Keeps the low 32 bits of v, most significant byte first: 0x12345 gives 00 01 23 45.
Bytes big_endian32(size_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Copies exactly four characters and never the literal's terminating NUL.
Bytes text(const char* four) {
    return Bytes(four, four + 4);
}

// Two elements, written in the order given (not the order of the type table),
// each its type, its length with its own 8 bytes, and the PNG as it came.
TEST(Icns, file_is_magic_total_length_then_each_element_in_order) {
    const Bytes big = png_of_side(32), small = png_of_side(16);
    const auto file = encode_icns({{IcnsType::Ic11, big}, {IcnsType::Icp4, small}});
    ASSERT_TRUE(file) << file.error();
    // The 8 bytes of magic and total length, then each element's 8-byte header plus its PNG.
    const size_t total = 8 + 8 + big.size() + 8 + small.size();
    EXPECT_EQ(*file, concat({text("icns"), big_endian32(total),               //
                             text("ic11"), big_endian32(8 + big.size()), big, //
                             text("icp4"), big_endian32(8 + small.size()), small}));
}

TEST(Icns, refuses_what_no_icon_reader_could_use) {
    const Bytes good = png_of_side(16);
    Bytes truncated = good;
    // IEND is 12 bytes and the CRC 4, so the last 4 bytes of the compressed data go too.
    truncated.resize(good.size() - 20); // the end chunk and the data chunk's CRC gone
    struct Case {
        const char* name;
        std::vector<IcnsImage> images;
        std::string error; // the exact text, or its start
    };
    const std::vector<Case> cases = {
        {"no images", {}, "an icon file needs at least one image"},
        {"not a PNG", {{IcnsType::Icp4, text("GIF8")}}, "icp4: not a PNG: "},
        {"truncated PNG", {{IcnsType::Icp4, truncated}}, "icp4: not a PNG: "},
        {"PNG too small for its type",
         {{IcnsType::Icp5, good}},
         "icp5: the PNG is 16x16, the type holds 32x32"},
        {"@2x type given its point size",
         {{IcnsType::Ic11, good}},
         "ic11: the PNG is 16x16, the type holds 32x32"},
        {"not square",
         {{IcnsType::Icp4, *encode_png({16, 8, Bytes(16 * 8 * 4, 0)})}},
         "icp4: the PNG is 16x8, the type holds 16x16"},
        {"a type twice", {{IcnsType::Icp4, good}, {IcnsType::Icp4, good}}, "icp4: given twice"},
        {"a bad image after a good one",
         {{IcnsType::Icp4, good}, {IcnsType::Ic10, good}},
         "ic10: the PNG is 16x16, the type holds 1024x1024"},
        {"unknown type", {{IcnsType(200), good}}, "unknown icon type 200"},
    };
    for (const Case& c : cases) {
        const auto file = encode_icns(c.images);
        ASSERT_FALSE(file) << c.name;
        // Only a prefix as long as the expected text is compared, so "icp4: not a PNG: " matches
        // whatever reason the PNG decoder adds after it.
        EXPECT_EQ(file.error().substr(0, c.error.size()), c.error)
            << c.name << ": " << file.error();
    }
}

} // namespace
