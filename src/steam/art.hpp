#pragma once
// The four library images Steam shows for the game, drawn from the copy's
// icon picture and, when there is one, its background picture: a dark ground
// with a blurred, shaded copy of the background and a cyan glow, and the icon
// on a rounded card with a shadow, a rim and a glowing bar. Drawing is in
// single-precision floating point on the 0..255 scale; each image becomes
// 8-bit RGBA at its end.
#include "formats/compose.hpp"
#include "formats/png.hpp"
#include "settings/settings.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace steam {

/// A drawing surface: width × height pixels from the top-left, three floats
/// (red, green, blue, 0..255) each, no alpha.
struct Canvas {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> pixels;

    Canvas(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t{w} * h * 3) {}
    float* at(uint32_t x, uint32_t y) { return &pixels[(size_t{y} * width + x) * 3]; }
    /// Channels rounded (halves away from zero), clamped to 0..255; alpha 255.
    RgbaImage to_rgba() const;
};

/// The PNG files, in the order of `art_names`.
struct Images {
    std::vector<uint8_t> portrait; ///< 600 × 900
    std::vector<uint8_t> wide;     ///< 920 × 430
    std::vector<uint8_t> hero;     ///< 1920 × 620
    std::vector<uint8_t> icon;     ///< 256 × 256
    std::vector<uint8_t> logo;     ///< kLogoSize, transparent (see logo.hpp)
};

/// Sizes of the four images.
inline constexpr std::array<std::array<uint32_t, 2>, 4> kArtSizes = {
    {{600, 900}, {920, 430}, {1920, 620}, {256, 256}}};

/// The picture (at least 1 × 1) covering a width × height canvas, cropped
/// centred across and at `focus` (0..1) of the excess down; up to 16 × 16
/// samples a pixel; transparent parts show the ground colour.
Canvas fill(const RgbaImage& picture, uint32_t width, uint32_t height, float focus);
Canvas fill(const PremultipliedImage& picture, uint32_t width, uint32_t height, float focus);
enum class Axis { Horizontal, Vertical };
/// One pass of a 5-tap box blur of a canvas's pixels along rows or columns,
/// edges repeated; reads `from`, writes `to`.
void box_pass(const std::vector<float>& from, std::vector<float>& to, uint32_t width,
              uint32_t height, Axis axis);

/// Where a capsule's card lies: its width and the y of its centre.
struct Card {
    float width = 0;
    float centre_y = 0;
};
/// The icon on its card over the blurred, shaded `back` picture.
RgbaImage capsule(const RgbaImage& icon, const RgbaImage& back, uint32_t width, uint32_t height,
                  Card card);
RgbaImage capsule(const PremultipliedImage& icon, const PremultipliedImage& back, uint32_t width,
                  uint32_t height, Card card);
/// The cards of the portrait, wide and (without a background) hero images.
std::array<Card, 3> cards(uint32_t icon_width, uint32_t icon_height);

/// Portrait, wide, hero and icon, in that order.
std::array<RgbaImage, 4> draw(const RgbaImage& icon, const std::optional<RgbaImage>& background);
/// The four images as PNG files (the logo left empty); none if one fails to encode.
std::optional<Images> encode(const std::array<RgbaImage, 4>& drawn);
/// `draw` and `encode` together, each image encoded as soon as it is drawn,
/// and the logo from the overlay picture, else from the icon.
std::optional<Images> render(const RgbaImage& icon, const std::optional<RgbaImage>& background,
                             const std::optional<RgbaImage>& overlay = std::nullopt);

/// The images for these settings; none without a readable icon picture.
std::optional<Images> steam_art(const Settings& settings);

} // namespace steam
