// Draws the launcher's own icon and writes it as the .app's icon file.
// Usage: vesperun_app_icon OUT.icns [OUT.png]
//
// The picture is a dusk sky, deep violet above and amber at the horizon, with
// a cream "V" chevron; `compose` sets it in the launcher's icon tile at 1024
// pixels, and every smaller size of the set is that icon halved again and
// again. OUT.png, when given, is the 1024-pixel icon.
#include "app/files.hpp"
#include "formats/compose.hpp"
#include "formats/icns.hpp"
#include "formats/png.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kIconSize = 1024;
// compose sets a square picture in a 720-unit box: at 1024 pixels the
// picture's pixels are the icon's.
constexpr uint32_t kPictureSize = 720;

struct Point {
    double x, y;
};

using Colour = std::array<double, 3>;

// The sky from top to bottom: where each colour sits (0 top, 1 bottom).
// The plum and rose stops keep the blend from violet to amber from passing
// through grey.
struct Stop {
    double at;
    Colour colour;
};
constexpr std::array<Stop, 4> kSky{{
    {0.0, {30, 18, 66}},
    {0.5, {104, 40, 108}},
    {0.8, {210, 88, 86}},
    {1.0, {248, 174, 82}},
}};
constexpr Colour kCream{250, 240, 218};

// The chevron on the 720 grid, clockwise from the top of the left arm. The
// arms' edges are parallel: each arm is 96 pixels across at the top.
constexpr std::array<Point, 6> kChevron{
    {{168, 196}, {264, 196}, {360, 381}, {456, 196}, {552, 196}, {360, 566}}};

// The set iconutil makes of an .iconset: 16, 32, 128, 256 and 512 points, at
// 1x and 2x. No icp6: Apple's own icons never carry one, and Finder draws it
// at 48 pixels in an app icon; 64 pixels come with ic12 (32 points at 2x).
constexpr std::array kAppIconTypes{IcnsType::Icp4, IcnsType::Ic11, IcnsType::Icp5, IcnsType::Ic12,
                                   IcnsType::Ic07, IcnsType::Ic13, IcnsType::Ic08, IcnsType::Ic14,
                                   IcnsType::Ic09, IcnsType::Ic10};

// How far the chevron's shadow falls and how soft its edge is, and how dark
// it is at most.
constexpr Point kShadowOffset{0, 12};
constexpr double kShadowSoft = 26;
constexpr double kShadowAlpha = 0.30;

Colour mix(const Colour& a, const Colour& b, double t) {
    Colour out;
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

// The stops joined by straight lines, clamped at both ends.
Colour sky_stops(double t) {
    t = std::clamp(t, 0.0, 1.0);
    for (size_t i = 1; i < kSky.size(); ++i) {
        if (t <= kSky[i].at) {
            const double u = (t - kSky[i - 1].at) / (kSky[i].at - kSky[i - 1].at);
            return mix(kSky[i - 1].colour, kSky[i].colour, u);
        }
    }
    return kSky.back().colour;
}

// The sky at height t: the straight-line blend averaged over a band around t,
// which rounds off its corners at the stops (a corner shows as a line, an
// eased stop as a flat band).
Colour sky(double t) {
    constexpr double kBand = 0.16;
    constexpr int kSamples = 33;
    Colour sum{};
    for (int k = 0; k < kSamples; ++k) {
        const Colour c = sky_stops(t + (double(k) / (kSamples - 1) - 0.5) * kBand);
        for (int i = 0; i < 3; ++i)
            sum[i] += c[i] / kSamples;
    }
    return sum;
}

// Signed distance from p to a simple polygon: negative inside. The nearest
// edge gives the distance; the crossings of a ray to the right give the side.
template <size_t N> double polygon_distance(const std::array<Point, N>& v, Point p) {
    double nearest = INFINITY;
    bool inside = false;
    for (size_t i = 0, j = N - 1; i < N; j = i++) {
        const double ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        const double wx = p.x - v[i].x, wy = p.y - v[i].y;
        const double along = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(wx - ex * along, wy - ey * along));
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < v[i].x + ex * (p.y - v[i].y) / ey)
            inside = !inside;
    }
    return inside ? -nearest : nearest;
}

uint8_t channel(double v) {
    return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

RgbaImage picture() {
    RgbaImage image{kPictureSize, kPictureSize, {}};
    image.pixels.reserve(size_t(kPictureSize) * kPictureSize * 4);
    for (uint32_t y = 0; y < kPictureSize; ++y) {
        const Colour row = sky((y + 0.5) / kPictureSize);
        for (uint32_t x = 0; x < kPictureSize; ++x) {
            const Point p{x + 0.5, y + 0.5};
            Colour c = row;
            const double ds =
                polygon_distance(kChevron, {p.x - kShadowOffset.x, p.y - kShadowOffset.y});
            const double shadow = 1 - std::clamp(ds / kShadowSoft + 0.5, 0.0, 1.0);
            c = mix(c, {0, 0, 0}, kShadowAlpha * shadow * shadow);
            // The edge's coverage of the pixel: a one-pixel ramp across it.
            const double coverage = std::clamp(0.5 - polygon_distance(kChevron, p), 0.0, 1.0);
            c = mix(c, kCream, coverage);
            image.pixels.insert(image.pixels.end(),
                                {channel(c[0]), channel(c[1]), channel(c[2]), 255});
        }
    }
    return image;
}

// Half the width and height: each pixel the bilinear sample at the middle of
// the four it replaces, which weighs those four equally. Premultiplied, so
// the transparent pixels around the tile add no colour to its edge.
PremultipliedImage half_size(const PremultipliedImage& image) {
    PremultipliedImage out{image.width / 2, image.height / 2, {}};
    out.pixels.reserve(size_t(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x)
            out.pixels.push_back(sample(image, 2 * x + 0.5f, 2 * y + 0.5f));
    }
    return out;
}

RgbaImage unpremultiplied(const PremultipliedImage& image) {
    RgbaImage out{image.width, image.height, {}};
    out.pixels.reserve(image.pixels.size() * 4);
    for (const auto& p : image.pixels) {
        if (p[3] <= 0) {
            out.pixels.insert(out.pixels.end(), {0, 0, 0, 0});
            continue;
        }
        out.pixels.insert(out.pixels.end(), {channel(p[0] / p[3]), channel(p[1] / p[3]),
                                             channel(p[2] / p[3]), channel(p[3] * 255)});
    }
    return out;
}

// The icon as a PNG at every side from 1024 down to the smallest the set holds.
Result<std::map<uint32_t, std::vector<uint8_t>>> icon_sizes(const RgbaImage& icon) {
    uint32_t smallest = kIconSize;
    for (const IcnsType type : kAppIconTypes)
        smallest = std::min(smallest, icns_type_info(type)->pixels);
    std::map<uint32_t, std::vector<uint8_t>> pngs;
    pngs[icon.width] = TRY(encode_png(icon));
    PremultipliedImage level = premultiply(icon);
    while (level.width > smallest) {
        level = half_size(level);
        pngs[level.width] = TRY(encode_png(unpremultiplied(level)));
    }
    return pngs;
}

Result<void> write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return write_file_atomic(path, path.string() + ".part", text);
}

Result<void> run(const std::filesystem::path& icns_path,
                 const std::optional<std::filesystem::path>& png_path) {
    const RgbaImage icon = compose(picture(), kIconSize);
    const auto pngs = TRY(icon_sizes(icon));
    std::vector<IcnsImage> images;
    for (const IcnsType type : kAppIconTypes)
        images.push_back({type, pngs.at(icns_type_info(type)->pixels)});
    TRY(write(icns_path, TRY(encode_icns(images))));
    if (png_path)
        TRY(write(*png_path, pngs.at(kIconSize)));
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: vesperun_app_icon OUT.icns [OUT.png]\n";
        return 2;
    }
    std::optional<std::filesystem::path> png_path;
    if (argc == 3)
        png_path = argv[2];
    if (const auto done = run(argv[1], png_path); !done) {
        std::cerr << "vesperun_app_icon: " << done.error() << "\n";
        return 1;
    }
    return 0;
}
