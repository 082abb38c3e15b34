// The four Steam images: sizes, where the card lands, the ground colour under
// transparent picture parts, and the blur.
#include "steam/art.hpp"

#include "platform/process.hpp"
#include "steam/logo.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace testing_support;

namespace {

// Row-major RGBA, four bytes per pixel. w × h is multiplied in size_t so it cannot wrap in 32
// bits.
RgbaImage solid(uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba) {
    RgbaImage image{w, h, {}};
    for (size_t i = 0; i < size_t{w} * h; ++i)
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    return image;
}

// Byte offset (y × width + x) × 4: in a 320-wide image, pixel (2, 1) starts at byte 1288.
const uint8_t* pixel(const RgbaImage& image, uint32_t x, uint32_t y) {
    return &image.pixels[(size_t{y} * image.width + x) * 4];
}

// The card of a pure red icon shows as pure red (its rim, 2u wide, leans to
// the cyan accent; the ground around is darker); the extent of that run
// across a row or down a column.
struct Run {
    // -1 means no red pixel was found. For first 10 and last 19 the length is 10 and the centre
    // 15.0, the middle measured on pixel edges.
    int first = -1, last = -1;
    int length() const { return last - first + 1; }
    double centre() const { return (first + last + 1) / 2.0; }
};
// Walks a row at y (across) or a column at x, counting a pixel as red when R > 200 and G and B <
// 60. Only the first and last hits are kept, so a gap inside the run is not seen.
Run red_run(const RgbaImage& image, uint32_t x, uint32_t y, bool across) {
    Run run;
    const uint32_t n = across ? image.width : image.height;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = across ? pixel(image, i, y) : pixel(image, x, i);
        if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
            if (run.first < 0)
                run.first = static_cast<int>(i);
            run.last = static_cast<int>(i);
        }
    }
    return run;
}

} // namespace

// cards(w, h) gives the card for each image, and a card's height follows the icon's shape: 504 ×
// 176 / 320 = 277.2. A wide card is 266.6 high (484.7 × 0.55 for this icon, 266.6 square for a
// square icon) until its width reaches 552. A 1000 × 400 icon stops at 552 wide, only 220.8 high.
// The hero card is 372 high.
TEST(SteamArt, cards_follow_the_icons_shape) {
    const auto wide_icon = steam::cards(320, 176);
    EXPECT_EQ(wide_icon[0].width, 503.99997f); // 600 × 0.84 in single precision
    EXPECT_NEAR(wide_icon[0].width * 176 / 320, 277.2, 0.01);
    EXPECT_NEAR(wide_icon[1].width, 484.7, 0.05);
    EXPECT_FLOAT_EQ(steam::cards(256, 256)[1].width, 266.6f);
    const auto very_wide = steam::cards(1000, 400);
    EXPECT_FLOAT_EQ(very_wide[1].width, 552.0f);
    EXPECT_LT(very_wide[1].width * 400 / 1000, 266.6f);
    EXPECT_NEAR(wide_icon[2].width * 176 / 320, 372.0, 0.01);
}

TEST(SteamArt, drawn_cards_sit_where_they_should) {
    const auto images = steam::draw(solid(320, 176, {255, 0, 0, 255}), std::nullopt);
    for (size_t i = 0; i < images.size(); ++i) {
        // Each image has the size kArtSizes gives for its index.
        EXPECT_EQ(images[i].width, steam::kArtSizes[i][0]) << i;
        EXPECT_EQ(images[i].height, steam::kArtSizes[i][1]) << i;
    }
    // Expected card size and vertical centre per image, matching the sizes checked above. The
    // horizontal centre is always the image's middle.
    const struct {
        const char* name;
        const RgbaImage& image;
        double width, height, centre_y;
    } cases[] = {
        {"portrait", images[0], 504, 277.2, 414},
        {"wide", images[1], 484.7, 266.6, 202.1},
        {"hero without background", images[2], 676.4, 372, 291.4},
    };
    for (const auto& c : cases) {
        const uint32_t mid_x = c.image.width / 2;
        const auto row = red_run(c.image, 0, static_cast<uint32_t>(c.centre_y), true);
        const auto column = red_run(c.image, mid_x, 0, false);
        // The rim takes about 2u (u = card width / 500) off each side.
        const double rim = 2 * 2 * c.width / 500;
        // 3 pixels of slack allow for the soft edge of the rim.
        EXPECT_NEAR(row.length(), c.width - rim, 3) << c.name;
        EXPECT_NEAR(row.centre(), c.image.width / 2.0, 1) << c.name;
        EXPECT_NEAR(column.length(), c.height - rim, 3) << c.name;
        EXPECT_NEAR(column.centre(), c.centre_y, 1) << c.name;
    }
}

TEST(SteamArt, transparent_parts_show_the_ground_colour) {
    // Fully transparent, so its colour must not show anywhere.
    const RgbaImage clear = solid(64, 32, {200, 100, 50, 0});
    const steam::Canvas canvas = steam::fill(clear, 100, 40, 0.5f);
    const RgbaImage filled = canvas.to_rgba();
    // Samples every 13th row and 17th column; each sample must be the opaque ground colour 6, 8,
    // 12.
    for (uint32_t y = 0; y < filled.height; y += 13) {
        for (uint32_t x = 0; x < filled.width; x += 17) {
            const uint8_t* p = pixel(filled, x, y);
            EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                      (std::array<int, 4>{6, 8, 12, 255}));
        }
    }
    // Inside the card the icon's clear parts show the ground too.
    const RgbaImage portrait = steam::draw(clear, std::nullopt)[0];
    // The centre of the portrait card, at the y of 414 used in the placement test.
    const uint8_t* centre = pixel(portrait, 300, 414);
    EXPECT_EQ((std::array<int, 3>{centre[0], centre[1], centre[2]}),
              (std::array<int, 3>{6, 8, 12}));
}

TEST(SteamArt, a_background_makes_the_hero_a_shaded_picture) {
    const auto images =
        steam::draw(solid(320, 176, {255, 0, 0, 255}), solid(1000, 560, {100, 200, 240, 255}));
    // With a background the hero becomes 1920 wide and carries no card, so the middle column has
    // no red run.
    const RgbaImage& hero = images[2];
    ASSERT_EQ(hero.width, 1920u);
    // No card: the picture, pulled toward the ground more further down.
    EXPECT_EQ(red_run(hero, 960, 0, false).first, -1);
    const uint8_t* top = pixel(hero, 960, 0);
    const uint8_t* bottom = pixel(hero, 960, 619);
    // The red channel, 100, is pulled toward the ground's 6 by 8% at the top row: 100 − 94 × 0.08
    // = 92.48, stored as 92. At row 619 the pull is 40%: 62.4, stored as 62.
    EXPECT_EQ(top[0], static_cast<uint8_t>(std::lround(100 + (6 - 100) * 0.08f)));
    EXPECT_EQ(bottom[0], static_cast<uint8_t>(std::lround(100 + (6 - 100) * 0.4f)));
    // Blue, 240, falls toward 12 as the pull grows downward.
    EXPECT_LT(bottom[2], top[2]);
    // The background also changes the portrait, not only the hero.
    EXPECT_NE(images[0].pixels,
              steam::draw(solid(320, 176, {255, 0, 0, 255}), std::nullopt)[0].pixels);
}

// Each output is the mean of the five values centred on it, with edge values repeated past the
// ends. Index 0 averages 10, 10, 10, 0, 0 = 6; index 3 averages 0, 0, 0, 0, 5 = 1; index 5
// averages 0, 0, 5, 5, 5 = 3.
TEST(SteamArt, box_pass_averages_five_with_edges_repeated) {
    // One channel of interest: red; a 6 × 1 row, or the same as a 1 × 6 column.
    const std::vector<float> line = {10, 0, 0, 0, 0, 5};
    const std::vector<float> expected = {6, 4, 2, 1, 2, 3};
    for (const auto axis : {steam::Axis::Horizontal, steam::Axis::Vertical}) {
        const bool across = axis == steam::Axis::Horizontal;
        // Three floats per pixel with only the first channel set. to starts at -1 so any value
        // left unwritten would show.
        std::vector<float> from(18, 0), to(18, -1);
        for (size_t i = 0; i < 6; ++i)
            from[i * 3] = line[i];
        steam::box_pass(from, to, across ? 6 : 1, across ? 1 : 6, axis);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(to[i * 3], expected[i]) << i;
            // The second channel stays 0, so channels are not mixed.
            EXPECT_FLOAT_EQ(to[i * 3 + 1], 0) << i;
        }
    }
}

TEST(SteamArt, canvas_rounds_half_away_and_clamps) {
    steam::Canvas canvas(2, 1);
    // Canvas holds three floats per pixel. to_rgba rounds halves away from zero (127.5 → 128, 12.5
    // → 13), clamps to 0..255 (-3 → 0, 255.6 and 300 → 255) and adds alpha 255.
    canvas.pixels = {-3, 127.5f, 255.6f, 0.49f, 300, 12.5f};
    const RgbaImage out = canvas.to_rgba();
    EXPECT_EQ(out.pixels, (std::vector<uint8_t>{0, 128, 255, 255, 0, 255, 13, 255}));
}

TEST(SteamArt, steam_art_needs_the_icon_but_not_the_background) {
    TempDir dir;
    // HOME points at the temporary folder and XDG_DATA_HOME is unset. With an install folder that
    // does not exist, no game is found and steam_art fails.
    ScopedEnv home("HOME", dir.path().string());
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    Settings settings;
    settings.installDir = (dir / "no-install").string();
    EXPECT_FALSE(steam::steam_art(settings));

    const fs::path copy = make_copy(dir.path());
    settings.gamePaths = {copy.string()};
    const auto with_background = steam::steam_art(settings);
    ASSERT_TRUE(with_background);
    const fs::path pic1 = copy / "PIC1.PNG";
    ASSERT_TRUE(fs::exists(pic1));
    // PIC1.PNG, which colours the hero, is made unreadable. steam_art still succeeds with a
    // different hero, and all four images still decode.
    write_text(pic1, "not a PNG");
    const auto without = steam::steam_art(settings);
    ASSERT_TRUE(without);
    EXPECT_NE(without->hero, with_background->hero);
    for (const auto* png : {&without->portrait, &without->wide, &without->hero, &without->icon}) {
        const auto decoded = decode_png(*png);
        ASSERT_TRUE(decoded);
    }
    // The icon is 256 wide.
    EXPECT_EQ(decode_png(without->icon)->width, 256u);
}

namespace {

// The PNG as netpbm's pngtopam (libpng) decodes it, alpha kept: RGBA bytes,
// or none when it does not read as a picture with an alpha channel.
std::optional<RgbaImage> outside_decode(const std::vector<uint8_t>& png, const fs::path& dir) {
    // Writes the PNG to dir/logo.png and decodes it with pngtopam into dir/logo.pam. Any earlier
    // output is removed first so a failed run cannot leave an old picture to read.
    const fs::path file = dir / "logo.png", decoded = dir / "logo.pam";
    write_text(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    fs::remove(decoded);
    platform::Command command("pngtopam", {"-alphapam", file.string()});
    command.out = platform::Stdio::to_file(decoded);
    command.err = platform::Stdio::null();
    if (platform::run(command).value_or(-1) != 0)
        return std::nullopt;
    const std::optional<std::string> pam = read_text(decoded);
    const size_t end = pam->find("ENDHDR\n");
    // The alpha tuple type must appear inside the header, before ENDHDR.
    if (end == std::string::npos || pam->find("TUPLTYPE RGB_ALPHA\n") > end)
        return std::nullopt;
    unsigned width = 0, height = 0;
    // Width and height are read only in this order, right after P7; any other header layout gives
    // nullopt.
    if (std::sscanf(pam->c_str(), "P7\nWIDTH %u\nHEIGHT %u\n", &width, &height) != 2)
        return std::nullopt;
    // 7 is the length of "ENDHDR\n"; the rest must be exactly width × height × 4 bytes.
    const std::string body = pam->substr(end + 7);
    if (body.size() != size_t{width} * height * 4)
        return std::nullopt;
    return RgbaImage{width, height, std::vector<uint8_t>(body.begin(), body.end())};
}

} // namespace

TEST(SteamArt, the_logo_is_the_picture_on_a_transparent_ground) {
    // An opaque icon becomes a card with rounded corners, fitted and centred:
    // 320 × 176 fills 640 × 352, four clear rows above and below.
    const RgbaImage card = steam::logo(premultiply(solid(320, 176, {255, 0, 0, 255})));
    ASSERT_EQ(card.width, steam::kLogoSize[0]);
    ASSERT_EQ(card.height, steam::kLogoSize[1]);
    const struct {
        uint32_t x, y;
        std::array<int, 4> rgba;
    } points[] = {
        {320, 180, {255, 0, 0, 255}}, // the middle
        {320, 2, {0, 0, 0, 0}},       // above the picture
        {320, 357, {0, 0, 0, 0}},     // below it
        {0, 4, {0, 0, 0, 0}},         // the rounded corner
        {20, 4, {255, 0, 0, 255}},    // the top edge past the corner
    };
    for (const auto& p : points) {
        const uint8_t* px = pixel(card, p.x, p.y);
        EXPECT_EQ((std::array<int, 4>{px[0], px[1], px[2], px[3]}), p.rgba) << p.x << "," << p.y;
    }

    // A picture's own transparency stays: clear on its left half, half
    // transparent white on its right.
    RgbaImage overlay = solid(1000, 560, {0, 0, 0, 0});
    for (uint32_t y = 0; y < 560; ++y)
        for (uint32_t x = 500; x < 1000; ++x)
            std::copy_n(std::array<uint8_t, 4>{255, 255, 255, 128}.begin(), 4,
                        &overlay.pixels[(size_t{y} * 1000 + x) * 4]);
    const RgbaImage title = steam::logo(premultiply(overlay));
    // x = 100 lies in the picture's clear left half, so alpha stays 0.
    EXPECT_EQ(pixel(title, 100, 180)[3], 0);
    // The right half comes back as straight white at alpha 128, so the premultiplied input is
    // undone in the output.
    EXPECT_EQ((std::array<int, 4>{pixel(title, 500, 180)[0], pixel(title, 500, 180)[1],
                                  pixel(title, 500, 180)[2], pixel(title, 500, 180)[3]}),
              (std::array<int, 4>{255, 255, 255, 128}));
}

TEST(SteamArt, the_logo_file_is_a_transparent_png_from_the_copys_overlay) {
    TempDir dir;
    Settings settings;
    settings.installDir = (dir / "no-install").string();
    const fs::path copy = make_copy(dir.path());
    settings.gamePaths = {copy.string()};
    const auto from_icon = steam::steam_art(settings);
    ASSERT_TRUE(from_icon);
    // Without a PIC0.PNG the logo comes from the icon. pngtopam must read it as RGBA of kLogoSize
    // with a clear corner and an opaque middle.
    const auto decoded = outside_decode(from_icon->logo, dir.path());
    ASSERT_TRUE(decoded) << "pngtopam does not read the logo as RGBA";
    EXPECT_EQ(decoded->width, steam::kLogoSize[0]);
    EXPECT_EQ(decoded->height, steam::kLogoSize[1]);
    EXPECT_EQ(pixel(*decoded, 0, 0)[3], 0);
    EXPECT_EQ(pixel(*decoded, 320, 180)[3], 255);

    // With a PIC0.PNG, the copy's own transparent title picture, the logo is made from it.
    const RgbaImage pic0 = solid(1000, 560, {255, 255, 255, 0});
    const auto png = encode_png(pic0);
    ASSERT_TRUE(png);
    write_text(copy / "PIC0.PNG",
               std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    const auto from_overlay = steam::steam_art(settings);
    ASSERT_TRUE(from_overlay);
    const auto clear = outside_decode(from_overlay->logo, dir.path());
    ASSERT_TRUE(clear);
    // A fully clear title picture gives a clear middle, while the hero stays as it was without
    // PIC0.PNG.
    EXPECT_EQ(pixel(*clear, 320, 180)[3], 0);
    EXPECT_EQ(from_overlay->hero, from_icon->hero);
}
