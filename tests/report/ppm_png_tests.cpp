// PPM frames turned into PNG for the report zip.
#include "support/png_check.hpp"
#include "report/ppm_png.hpp"

#include "app/byte_reader.hpp"

#include <gtest/gtest.h>

namespace {

std::optional<std::string> convert(std::string_view ppm) {
    return report::ppm_to_png(byte_span(ppm));
}

} // namespace

TEST(ReportPng, TwoPixelsWithACommentInTheHeader) {
    const std::string ppm = std::string("P6\n2 # width\n# more\n1\n255\n") +
                            "\x10\x20\x30" // first pixel
                            "\x08\x25\xff" // second pixel
                            "trailing bytes are ignored";
    const auto png = convert(ppm);
    ASSERT_TRUE(png);
    const auto read = png_check::read(*png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ihdr, std::string("\0\0\0\x02\0\0\0\x01\x08\x02\0\0\0", 13));
    // Sub filter: the first pixel as it is, then byte-wise differences mod 256.
    EXPECT_EQ(read->raw, std::string("\x01\x10\x20\x30\xf8\x05\xcf", 7));
}

TEST(ReportPng, PixelsSurviveTheRoundTrip) {
    std::string pixels;
    for (int i = 0; i < 5 * 3 * 3; ++i)
        pixels += static_cast<char>(i * 37);
    const auto png = convert("P6\t5\r3 255 " + pixels);
    ASSERT_TRUE(png);
    const auto read = png_check::read(*png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 5u);
    EXPECT_EQ(read->height, 3u);
    EXPECT_EQ(png_check::unfiltered(*read), pixels);
}

TEST(ReportPng, AnythingElseStaysPpm) {
    const std::string rgb = "abcdefghijkl";
    const std::string refused[] = {
        "P6 2 1 65535\n" + rgb + rgb,                     // 16-bit samples
        "P6 2 1 255\nabcde",                              // fewer pixel bytes than 3 x 2 x 1
        "P6 2 1 254\n" + rgb,                             // largest value other than 255
        "P3 2 1 255\n" + rgb,                             // text PPM
        "P6 0 1 255\n" + rgb,                             // no width
        "P6 16385 1 255\n" + std::string(3 * 16385, 'x'), // too wide
        "P6 1 16385 255\n" + std::string(3 * 16385, 'x'), // too tall
        "P6 2 1 255",                                     // the data ends in a number
        "P6 2 1 255#\n" + rgb,                            // no white space after the header
        "P6 2 1 # comment to the end",                    // the data ends before a number
        "P6 99999999999999999999999 1 255\n" + rgb,       // overflow
        "P6 2 x 255\n" + rgb,                             // no digits
        "P",                                              // too short for the magic
        "",
    };
    for (const auto& ppm : refused)
        EXPECT_EQ(convert(ppm), std::nullopt) << ppm.substr(0, 40);
}
