#pragma once
// Bilinear sampling and the launcher's icon: the picture inset in a dark
// rounded tile with a soft shadow.
#include "formats/png.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

/// The four pixels a bilinear sample at (x, y) blends, as indexes row by row
/// from the top-left, and their weights; pixel centres are on whole numbers
/// and coordinates clamp to the picture (at least 1 × 1).
struct Taps {
    std::array<size_t, 4> at;
    std::array<float, 4> weight;
};
[[gnu::always_inline]] inline Taps taps(uint32_t w, uint32_t h, float x, float y) {
    x = std::clamp(x, 0.0f, float(w - 1));
    y = std::clamp(y, 0.0f, float(h - 1));
    // Both are at least 0 here, where truncating is flooring.
    const auto x0 = uint32_t(x), y0 = uint32_t(y);
    const uint32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    return {{size_t(y0) * w + x0, size_t(y0) * w + x1, size_t(y1) * w + x0, size_t(y1) * w + x1},
            {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy}};
}

/// The picture at (x, y), blended bilinearly (`taps`): red, green, blue
/// premultiplied by alpha on the 0..255 scale, then alpha 0..1.
inline std::array<float, 4> sample(const RgbaImage& image, float x, float y) {
    const Taps t = taps(image.width, image.height, x, y);
    std::array<float, 4> sum{};
    for (int k = 0; k < 4; ++k) {
        const uint8_t* p = &image.pixels[t.at[k] * 4];
        const float alpha = p[3] / 255.0f;
        for (int i = 0; i < 3; ++i)
            sum[i] += p[i] * alpha * t.weight[k];
        sum[3] += alpha * t.weight[k];
    }
    return sum;
}

/// A picture made ready for sampling many times: each pixel as `sample`
/// weighs it (red, green, blue times alpha on the 0..255 scale, then alpha
/// 0..1), so drawing loops skip the conversion and the division per tap.
struct PremultipliedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::array<float, 4>> pixels;
};
PremultipliedImage premultiply(const RgbaImage& image);

/// The same value as `sample` on the picture it was made from, bit for bit.
/// Always inlined: as a call its result goes through memory, which costs
/// more than the blend.
[[gnu::always_inline]] inline std::array<float, 4> sample(const PremultipliedImage& image, float x,
                                                          float y) {
    const Taps t = taps(image.width, image.height, x, y);
    const auto& a = image.pixels[t.at[0]];
    const auto& b = image.pixels[t.at[1]];
    const auto& c = image.pixels[t.at[2]];
    const auto& d = image.pixels[t.at[3]];
    std::array<float, 4> sum;
    for (int i = 0; i < 4; ++i)
        sum[i] = a[i] * t.weight[0] + b[i] * t.weight[1] + c[i] * t.weight[2] + d[i] * t.weight[3];
    return sum;
}

/// Where the parts of an icon of side `size` lie; lengths on the 1024 design
/// grid scaled by size / 1024.
struct IconGeometry {
    double unit = 0;        ///< size / 1024
    double centre = 0;      ///< both coordinates of the tile's and the picture's centre
    double tile_half = 0;   ///< half the tile's side
    double tile_radius = 0; ///< the tile's corner radius
    double shadow_drop = 0; ///< how far the shadow sits below the tile
    double box_left = 0, box_top = 0, box_width = 0, box_height = 0;
    double box_radius = 0;
};
IconGeometry icon_geometry(uint32_t picture_width, uint32_t picture_height, uint32_t size);

/// The picture (at least 1 × 1) inset in a dark rounded tile with a soft shadow, size × size,
/// transparent around the tile.
RgbaImage compose(const RgbaImage& picture, uint32_t size);
