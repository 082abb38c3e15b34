#include "formats/compose.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

RgbaImage solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba) {
    RgbaImage image{w, h, {}};
    for (size_t i = 0; i < size_t(w) * h; ++i)
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    return image;
}

std::array<uint8_t, 4> pixel(const RgbaImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

constexpr std::array<uint8_t, 4> kRed{255, 0, 0, 255};

TEST(IconCompose, wide_picture_box_keeps_its_proportions) {
    struct Case {
        uint32_t size;
        double left, top, width, height;
    };
    for (const Case c : {Case{1024, 152, 314, 720, 396}, Case{256, 38, 78.5, 180, 99}}) {
        const IconGeometry g = icon_geometry(320, 176, c.size);
        EXPECT_DOUBLE_EQ(g.box_width, c.width) << c.size;
        EXPECT_DOUBLE_EQ(g.box_height, c.height) << c.size;
        EXPECT_DOUBLE_EQ(g.box_left, c.left) << c.size;
        EXPECT_DOUBLE_EQ(g.box_top, c.top) << c.size;
    }
    // The pixels agree: red just inside each edge of the box, tile just outside.
    const RgbaImage icon = compose(solid(320, 176, kRed), 1024);
    EXPECT_EQ(pixel(icon, 512, 316), kRed);
    EXPECT_EQ(pixel(icon, 512, 707), kRed);
    EXPECT_EQ(pixel(icon, 154, 512), kRed);
    EXPECT_EQ(pixel(icon, 869, 512), kRed);
    for (const auto& [x, y] : {std::pair{512, 311}, {512, 712}, {149, 512}, {874, 512}}) {
        const auto p = pixel(icon, x, y);
        EXPECT_LT(p[0], 60) << x << "," << y;
        EXPECT_EQ(p[3], 255) << x << "," << y;
    }
}

TEST(IconCompose, square_picture_fills_a_square_box) {
    const IconGeometry g = icon_geometry(64, 64, 512);
    EXPECT_DOUBLE_EQ(g.box_width, 360);
    EXPECT_DOUBLE_EQ(g.box_height, 360);
    const RgbaImage icon = compose(solid(64, 64, kRed), 512);
    EXPECT_EQ(pixel(icon, 256, 78), kRed);
    EXPECT_EQ(pixel(icon, 78, 256), kRed);
}

TEST(IconCompose, outside_the_tile_only_the_shadow_shows) {
    const RgbaImage icon = compose(solid(2, 2, kRed), 1024);
    ASSERT_EQ(icon.width, 1024u);
    ASSERT_EQ(icon.pixels.size(), 1024u * 1024 * 4);
    EXPECT_EQ(pixel(icon, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(icon, 1023, 1023), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // Below the tile's bottom edge (924) and above the shadow's (934).
    EXPECT_EQ(pixel(icon, 512, 929), (std::array<uint8_t, 4>{0, 0, 0, 97}));
    // Inside the tile, away from the picture and the rim: the gradient's top colour, opaque.
    EXPECT_EQ(pixel(icon, 512, 110), (std::array<uint8_t, 4>{19, 26, 36, 255}));
}

TEST(IconCompose, transparent_picture_shows_the_tile) {
    const RgbaImage icon = compose(solid(4, 4, {255, 255, 255, 0}), 1024);
    const auto p = pixel(icon, 512, 512);
    EXPECT_LT(p[0], 20);
    EXPECT_EQ(p[3], 255);
}

TEST(IconSample, blends_premultiplied_neighbours) {
    RgbaImage image{2, 1, {200, 0, 0, 255, 0, 0, 0, 0}};
    const auto mid = sample(image, 0.5f, 0);
    EXPECT_FLOAT_EQ(mid[0], 100);
    EXPECT_FLOAT_EQ(mid[3], 0.5f);
    // Outside the picture, coordinates clamp to its edge pixels.
    EXPECT_FLOAT_EQ(sample(image, -3, 9)[0], 200);
    EXPECT_FLOAT_EQ(sample(image, 7, -1)[3], 0);
}

// The drawing loops sample a premultiplied copy of each picture; its values
// must be the very same floats, so the images drawn stay the same bytes.
TEST(IconSample, premultiplied_copy_samples_the_same_floats) {
    RgbaImage image{7, 5, {}};
    for (uint32_t i = 0; i < 7 * 5; ++i)
        image.pixels.insert(image.pixels.end(), {uint8_t(i * 37), uint8_t(255 - i * 11),
                                                 uint8_t(i * 73 + 5), uint8_t(i * 29 % 256)});
    const PremultipliedImage ready = premultiply(image);
    for (float y = -1.5f; y < 6; y += 0.37f) {
        for (float x = -2.25f; x < 8.5f; x += 0.29f)
            ASSERT_EQ(sample(ready, x, y), sample(image, x, y)) << "at " << x << ", " << y;
    }
}

} // namespace
