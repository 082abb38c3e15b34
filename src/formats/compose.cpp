#include "formats/compose.hpp"

#include "app/parallel.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Signed distance from (x, y) to a rounded rectangle: negative inside.
struct RoundedRect {
    double cx, cy, half_w, half_h, radius;

    double distance(double x, double y) const {
        const double qx = std::fabs(x - cx) - (half_w - radius);
        const double qy = std::fabs(y - cy) - (half_h - radius);
        return std::min(std::max(qx, qy), 0.0) + outside(qx, qy) - radius;
    }

    // The length of the part of (qx, qy) beyond the corner's centre. hypot with
    // one side 0 is the other side exactly, so only the corners call it.
    static double outside(double qx, double qy) {
        if (qx <= 0)
            return qy <= 0 ? 0 : qy;
        return qy <= 0 ? qx : std::hypot(qx, qy);
    }
};

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Rounding (halves away from zero) and clamping to 0..255 commute, so the
// value is clamped first; from there truncating and a half step up round
// exactly, without a library call per channel.
uint8_t channel(double v) {
    const double c = std::min(std::max(0.0, v), 255.0);
    const auto whole = uint8_t(c);
    return uint8_t(whole + (c - whole >= 0.5));
}

constexpr double kShadowAlpha = 0.38;
constexpr std::array<double, 3> kRim{42, 55, 71};

// The shapes of one icon, measured once.
struct Layout {
    IconGeometry g;
    RoundedRect tile, shadow, box;
    double shadow_soft, rim_width;
};

Layout layout_for(const RgbaImage& picture, uint32_t size) {
    const IconGeometry g = icon_geometry(picture.width, picture.height, size);
    Layout l{g,
             {g.centre, g.centre, g.tile_half, g.tile_half, g.tile_radius},
             {g.centre, g.centre + g.shadow_drop, g.tile_half, g.tile_half, g.tile_radius},
             {g.box_left + g.box_width / 2, g.box_top + g.box_height / 2, g.box_width / 2,
              g.box_height / 2, g.box_radius},
             28 * g.unit,
             3 * g.unit};
    return l;
}

// The tile's colour at one point: its vertical gradient, turning into the rim
// colour over the outer band.
std::array<double, 3> tile_colour(const Layout& l, double y, double dt, double coverage) {
    const double e = clamp01((y + l.g.tile_half - l.g.centre) / (2 * l.g.tile_half));
    const std::array<double, 3> gradient{19 - 13 * e, 26 - 18 * e, 36 - 24 * e};
    const double inner = clamp01(0.5 - (dt + l.rim_width));
    const double rim = clamp01(coverage - inner) / std::max(coverage, 0.000001);
    std::array<double, 3> k{};
    for (int i = 0; i < 3; ++i)
        k[i] = gradient[i] + (kRim[i] - gradient[i]) * rim;
    return k;
}

void put_pixel(const Layout& l, const PremultipliedImage& picture, double x, double y,
               uint8_t* out) {
    const double ds = l.shadow.distance(x, y);
    const double soft = 1 - std::min(ds / l.shadow_soft, 1.0);
    const double s = ds <= 0 ? kShadowAlpha : kShadowAlpha * soft * soft;
    const double dt = l.tile.distance(x, y);
    const double t = clamp01(0.5 - dt);
    if (t == 0) {
        out[0] = out[1] = out[2] = 0;
        out[3] = channel(255 * s);
        return;
    }
    std::array<double, 3> k = tile_colour(l, y, dt, t);
    const double p = clamp01(0.5 - l.box.distance(x, y));
    if (p > 0) {
        const double sx = (x - l.g.box_left) / l.g.box_width * picture.width - 0.5;
        const double sy = (y - l.g.box_top) / l.g.box_height * picture.height - 0.5;
        const auto q = sample(picture, float(sx), float(sy));
        for (int i = 0; i < 3; ++i)
            k[i] = q[i] * p + k[i] * (1 - p * q[3]);
    }
    const double a = t + (1 - t) * s;
    for (int i = 0; i < 3; ++i)
        out[i] = channel(t * k[i] / a);
    out[3] = channel(255 * a);
}

} // namespace

PremultipliedImage premultiply(const RgbaImage& image) {
    // Alpha takes 256 values: each one's factor is divided once.
    std::array<float, 256> factor;
    for (int a = 0; a < 256; ++a)
        factor[a] = a / 255.0f;
    const size_t width = image.width;
    PremultipliedImage out{image.width, image.height, {}};
    out.pixels.resize(width * image.height);
    for_each_band(image.height, [&](size_t first, size_t end) {
        for (size_t i = first * width; i < end * width; ++i) {
            const uint8_t* p = &image.pixels[i * 4];
            const float alpha = factor[p[3]];
            out.pixels[i] = {p[0] * alpha, p[1] * alpha, p[2] * alpha, alpha};
        }
    });
    return out;
}

IconGeometry icon_geometry(uint32_t picture_width, uint32_t picture_height, uint32_t size) {
    IconGeometry g;
    g.unit = size / 1024.0;
    g.centre = size / 2.0;
    g.tile_half = 412 * g.unit;
    g.tile_radius = 185.4 * g.unit;
    g.shadow_drop = 10 * g.unit;
    const double scale = 720 * g.unit / std::max(picture_width, picture_height);
    g.box_width = picture_width * scale;
    g.box_height = picture_height * scale;
    g.box_left = g.centre - g.box_width / 2;
    g.box_top = g.centre - g.box_height / 2;
    g.box_radius = 26 * g.unit;
    return g;
}

RgbaImage compose(const RgbaImage& picture, uint32_t size) {
    const Layout l = layout_for(picture, size);
    const PremultipliedImage source = premultiply(picture);
    RgbaImage icon{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
    for_each_band(size, [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            for (uint32_t x = 0; x < size; ++x)
                put_pixel(l, source, x + 0.5, y + 0.5, &icon.pixels[(y * size + x) * 4]);
        }
    });
    return icon;
}
