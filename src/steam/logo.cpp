#include "steam/logo.hpp"

#include <algorithm>
#include <cmath>

namespace steam {

namespace {

// Where the picture lands on the logo: its top-left corner and size, in logo pixels.
struct Placement {
    float left = 0, top = 0, width = 0, height = 0;
};

Placement fitted(uint32_t picture_width, uint32_t picture_height) {
    const float w = static_cast<float>(kLogoSize[0]), h = static_cast<float>(kLogoSize[1]);
    const float pw = static_cast<float>(picture_width), ph = static_cast<float>(picture_height);
    const float scale = std::min(w / pw, h / ph);
    const float fw = pw * scale, fh = ph * scale;
    return {(w - fw) / 2, (h - fh) / 2, fw, fh};
}

// How much of the pixel centred at (x, y) lies inside the rounded picture
// area: 1 inside, 0 outside, a half-pixel ramp across the edge.
float coverage(const Placement& at, float radius, float x, float y) {
    const float qx = std::fabs(x - (at.left + at.width / 2)) - (at.width / 2 - radius);
    const float qy = std::fabs(y - (at.top + at.height / 2)) - (at.height / 2 - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    const float distance = std::min(std::max(qx, qy), 0.0f) + std::sqrt(ox * ox + oy * oy) - radius;
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// The picture's premultiplied colour and alpha over the logo pixel (x, y),
// averaged over n × n samples so a large picture shrinks without aliasing.
std::array<float, 4> averaged(const PremultipliedImage& picture, const Placement& at, int n,
                              uint32_t x, uint32_t y) {
    const float step = static_cast<float>(picture.width) / at.width;
    std::array<float, 4> sum{};
    for (int j = 0; j < n; ++j) {
        const float ly = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / n;
        for (int i = 0; i < n; ++i) {
            const float lx = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / n;
            const auto s =
                sample(picture, (lx - at.left) * step - 0.5f, (ly - at.top) * step - 0.5f);
            for (int c = 0; c < 4; ++c)
                sum[c] += s[c];
        }
    }
    for (float& v : sum)
        v /= static_cast<float>(n * n);
    return sum;
}

uint8_t byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

} // namespace

RgbaImage logo(const PremultipliedImage& picture) {
    const Placement at = fitted(picture.width, picture.height);
    // The card's corner radius is 12 units of a 500-unit wide card.
    const float radius = std::min(at.width, at.height) * 12 / 500;
    const int n = std::clamp(static_cast<int>(std::ceil(picture.width / at.width)), 1, 16);
    RgbaImage out{kLogoSize[0], kLogoSize[1],
                  std::vector<uint8_t>(size_t{kLogoSize[0]} * kLogoSize[1] * 4, 0)};
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            const float cover =
                coverage(at, radius, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            if (cover <= 0)
                continue;
            const auto s = averaged(picture, at, n, x, y);
            const float alpha = s[3] * cover;
            if (alpha <= 0)
                continue;
            uint8_t* p = &out.pixels[(size_t{y} * out.width + x) * 4];
            // Back from premultiplied: the colour is the same however much of it covers.
            for (int c = 0; c < 3; ++c)
                p[c] = byte(s[c] / s[3]);
            p[3] = byte(alpha * 255);
        }
    }
    return out;
}

} // namespace steam
