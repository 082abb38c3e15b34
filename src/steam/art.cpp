/*
 * Draws the Steam library images (portrait, wide, hero, icon and, through `render`, the logo) from
 * the icon picture and an optional background and overlay. A capsule is built in three steps.
 * `blurred_ground` shrinks the back picture with `fill`, blurs it with `box_pass` and enlarges it.
 * `shade_and_glow` darkens it toward `kGround` and screens a glow around the card, then
 * `draw_card` paints the shadow, the bar and the card. `Sources` premultiplies the inputs and
 * works out the cards once, `draw_one` chooses what each image index is drawn from, and
 * `for_each_image` spreads the images over workers, largest first. `images_of` gathers the PNGs
 * and gives none if any of them failed to encode.
 */
#include "steam/art.hpp"

#include "app/files.hpp"
#include "app/parallel.hpp"
#include "desktop/art.hpp"
#include "formats/compose.hpp"
#include "settings/locations.hpp"
#include "steam/logo.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace fs = std::filesystem;

namespace steam {

namespace {

using Rgb = std::array<float, 3>;

// The dark base colour on the 0..255 scale: shading pulls toward it, and transparent parts of a
// picture show it.
constexpr Rgb kGround = {6, 8, 12};
constexpr Rgb kAccent = {54, 214, 255};
// 600 × 0.84 in single precision: just below 504.
constexpr float kPortraitCard = 600.0f * 0.84f;
constexpr uint32_t kIconSide = 256;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Smoothstep for t in 0..1: 0 gives 0, 0.5 gives 0.5 and 1 gives 1, with a flat start and end.
float smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Moves each channel the fraction `k` of the way to `target`: a channel of 100 with a target of
// 200 and a `k` of 0.25 becomes 125.
void toward(float* pixel, const Rgb& target, float k) {
    for (int c = 0; c < 3; ++c)
        pixel[c] += (target[c] - pixel[c]) * k;
}

// Signed distance from (x, y) to a rounded rectangle; negative inside.
struct RoundRect {
    // Centre, half extents and corner radius.
    float cx, cy, ax, ay, r;

    float distance(float x, float y) const {
        const float qx = std::fabs(x - cx) - (ax - r);
        const float qy = std::fabs(y - cy) - (ay - r);
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        // The first term is the depth inside (at most 0) and the square root is the distance past
        // a corner's square. For a centre point with ax = ay = 10 and r = 2, this gives -8 + 0 - 2
        // = -10.
        return std::min(std::max(qx, qy), 0.0f) + std::sqrt(ox * ox + oy * oy) - r;
    }
};

// The ground of a capsule: the back picture at an eighth of the size,
// blurred by three box passes each way, enlarged bilinearly.
Canvas blurred_ground(const PremultipliedImage& back, uint32_t width, uint32_t height) {
    // Each side is at least 1, so a canvas under 8 pixels still gets a small image: 600 × 900
    // gives 75 × 112.
    const uint32_t w8 = std::max(width / 8, 1u), h8 = std::max(height / 8, 1u);
    Canvas small = fill(back, w8, h8, 0.5f);
    // The two passes of each round ping-pong through `scratch`, so after every round the result is
    // back in `small.pixels`.
    std::vector<float> scratch(small.pixels.size());
    for (int round = 0; round < 3; ++round) {
        box_pass(small.pixels, scratch, w8, h8, Axis::Horizontal);
        box_pass(scratch, small.pixels, w8, h8, Axis::Vertical);
    }
    const PremultipliedImage picture = premultiply(small.to_rgba());
    Canvas out(width, height);
    // Maps destination pixel centres onto the small image. For 600 → 75, sx is 0.125 and x = 0
    // samples at -0.4375.
    const float sx = static_cast<float>(w8) / static_cast<float>(width);
    const float sy = static_cast<float>(h8) / static_cast<float>(height);
    for (uint32_t y = 0; y < height; ++y) {
        const float py = (static_cast<float>(y) + 0.5f) * sy - 0.5f;
        for (uint32_t x = 0; x < width; ++x) {
            const auto s = sample(picture, (static_cast<float>(x) + 0.5f) * sx - 0.5f, py);
            // Only the colour channels are copied; the sample's alpha is left out.
            std::copy_n(s.begin(), 3, out.at(x, y));
        }
    }
    return out;
}

// Darkens toward the bottom and the top edge and screens a soft glow centred
// on the card. Each row first works out every pixel's three screen factors
// channel by channel, lays them out like the row's floats, then blends the
// row in one flat pass, so that every loop vectorises.
void shade_and_glow(Canvas& canvas, float card_y) {
    const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
    // The glow's radius: 0.55 of the longer side, e.g. 506 for 920 × 430.
    const float reach = 0.55f * std::max(w, h);
    const float cx = w / 2;
    const size_t width = canvas.width;
    std::vector<float> across(width), red(width), green(width), blue(width);
    std::vector<float> factor(width * 3), ground(width * 3);
    for (size_t x = 0; x < width; ++x) {
        // This value is the same on every row, so it is worked out once.
        across[x] = (static_cast<float>(x) + 0.5f - cx) / reach;
        std::copy_n(kGround.begin(), 3, &ground[x * 3]);
    }
    for (uint32_t y = 0; y < canvas.height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / h;
        // How far the row is pulled toward the ground: a base of 0.42, plus up to 0.38 through the
        // lower half, plus 0.1 at the very top that fades out by a quarter of the height. At v = 0
        // this gives 0.52 and at v = 1 it gives 0.8.
        const float d = std::min(0.42f + 0.38f * smooth(clamp01(2 * v - 1)) +
                                     0.1f * (1 - smooth(std::min(4 * v, 1.0f))),
                                 0.94f);
        const float dy = (static_cast<float>(y) + 0.5f - card_y) / reach;
        for (size_t x = 0; x < width; ++x) {
            const float dx = across[x];
            // `q` is 1 at the card's centre and falls to 0 at `reach`.
            const float q = std::min(std::max(1 - std::sqrt(dx * dx + dy * dy), 0.0f), 1.0f);
            const float a = 0.36f * q * q;
            // At q = 1 the colours reach 54, 214 and 255 (kAccent) at a strength of 0.36; at q = 0
            // every factor is 1 and the pixel is unchanged.
            red[x] = 1 - a * (11 + 43 * q * q) / 255;
            green[x] = 1 - a * (134 + 80 * q * q) / 255;
            blue[x] = 1 - a * (196 + 59 * q * q) / 255;
        }
        float* p = canvas.at(0, y);
        for (size_t x = 0; x < width; ++x) {
            factor[x * 3] = red[x];
            factor[x * 3 + 1] = green[x];
            factor[x * 3 + 2] = blue[x];
        }
        for (size_t i = 0; i < width * 3; ++i) {
            // The pull toward the ground happens first, then the screen blend lightens the result
            // by `factor`.
            const float base = p[i] + (ground[i] - p[i]) * d;
            p[i] = 255 - (255 - base) * factor[i];
        }
    }
}

// The card with its shadow and the glowing bar below it. Outside the box that
// holds the shadow, the bar's glow and the card, every step leaves a pixel as
// it is, so only that box is visited.
void draw_card(Canvas& canvas, const PremultipliedImage& icon, Card card) {
    const float cw = card.width, cy = card.centre_y;
    const float iw = static_cast<float>(icon.width), ih = static_cast<float>(icon.height);
    // `u` scales every fixed length as if the card were 500 wide.
    const float u = cw / 500;
    // The card's height keeps the icon's aspect ratio.
    const float ch = cw * ih / iw;
    const float hw = cw / 2, hh = ch / 2;
    const float cx = static_cast<float>(canvas.width) / 2;
    const RoundRect shadow{cx, cy + 12 * u, hw, hh, 12 * u};
    // The bar sits 34u below the card, with a half width of 60u and a half height of 1.6u, fully
    // rounded.
    const RoundRect bar{cx, cy + hh + 34 * u, 60 * u, 1.6f * u, 1.6f * u};
    const RoundRect body{cx, cy, hw, hh, 12 * u};

    const float margin = 34 * u + 2;
    // 68u is the bar's half width (60u) plus its 8u glow, so the box covers whichever of the card
    // and the bar is wider.
    const float left = cx - std::max(hw, 68 * u) - margin,
                right = cx + std::max(hw, 68 * u) + margin;
    const float top = cy - hh - margin, bottom = cy + hh + 46 * u + margin;
    // Negative edges clamp to 0 before the conversion to unsigned.
    const auto lo = [](float v) { return static_cast<uint32_t>(std::max(0.0f, std::floor(v))); };
    const uint32_t x0 = lo(left), y0 = lo(top);
    // The +1 includes the pixel that holds the right edge; `min` keeps the box inside the canvas.
    const uint32_t x1 = std::min(canvas.width, lo(right) + 1);
    const uint32_t y1 = std::min(canvas.height, lo(bottom) + 1);

    for (uint32_t y = y0; y < y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (uint32_t x = x0; x < x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            float* p = canvas.at(x, y);

            const float ds = shadow.distance(px, py);
            const float fade = 1 - std::min(ds / (34 * u), 1.0f);
            // Inside the shadow a pixel is kept at 0.4. Outside, the factor rises smoothly from
            // 0.4 at the edge to 1 at 34u away, with no step at the edge.
            const float m = ds <= 0 ? 0.4f : 1 - 0.6f * fade * fade;
            for (int c = 0; c < 3; ++c)
                p[c] *= m;

            const float db = bar.distance(px, py);
            const float glow = 1 - std::min(std::max(db, 0.0f) / (8 * u), 1.0f);
            // The solid bar is antialiased over about a pixel; its glow adds up to 0.35 and fades
            // over 8u, and the sum is capped at 1.
            toward(p, kAccent, std::min(clamp01(0.5f - db) + 0.35f * glow * glow, 1.0f));

            const float dc = body.distance(px, py);
            // `cover` is 1 at half a pixel inside the card and 0 at half a pixel outside.
            const float cover = clamp01(0.5f - dc);
            if (cover <= 0)
                continue;
            const auto s =
                sample(icon, (px - cx + hw) / cw * iw - 0.5f, (py - cy + hh) / ch * ih - 0.5f);
            Rgb k;
            for (int c = 0; c < 3; ++c)
                k[c] = s[c] + kGround[c] * (1 - s[3]);
            const float inner = clamp01(0.5f - (dc + 2 * u));
            // `inner` is the coverage of the card shrunk by 2u, so `cover - inner` is the rim
            // band; the rim's share of the coverage is tinted 70 % toward the accent.
            toward(k.data(), kAccent, 0.7f * clamp01((cover - inner) / std::max(cover, 0.000001f)));
            toward(p, k, cover);
        }
    }
}

RgbaImage hero_with_background(const PremultipliedImage& background) {
    // With a background the hero has no card: only the picture, cropped a third of the way down
    // its excess.
    Canvas canvas = fill(background, kArtSizes[2][0], kArtSizes[2][1], 0.33f);
    const float h = static_cast<float>(canvas.height);
    for (uint32_t y = 0; y < canvas.height; ++y) {
        // `t` is 0 down to 45 % of the height and reaches 1 at the bottom, so `k` rises from 0.08
        // to 0.40.
        const float t = clamp01(((static_cast<float>(y) + 0.5f) / h - 0.45f) / 0.55f);
        const float k = smooth(t) * 0.32f + 0.08f;
        for (uint32_t x = 0; x < canvas.width; ++x)
            toward(canvas.at(x, y), kGround, k);
    }
    return canvas.to_rgba();
}

std::optional<RgbaImage> picture_at(const fs::path& path) {
    if (path.empty())
        return std::nullopt;
    // A missing, oversized or undecodable file gives no picture rather than an error.
    const auto bytes = read_file(path, png::kMemoryLimit);
    if (!bytes)
        return std::nullopt;
    auto picture = decode_png({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
    if (!picture)
        return std::nullopt;
    return std::move(*picture);
}

fs::path background_path(const Settings& settings) {
    // The install's background is used when it names an existing file; otherwise the copy's
    // background path, which `picture_at` treats as no picture when it is empty.
    if (const auto install = resolve_install(fs::path(settings.installDir))) {
        if (!install->background.empty() && is_file(install->background))
            return install->background;
    }
    return copy_art(settings.gamePaths).background;
}

// Rounding and clamping commute with the whole numbers 0 and 255, so the
// value is clamped first (not a number becomes 0); from there truncating and
// a half step up round halves away from zero exactly. No branch and no
// library call: this runs for every channel of every image.
uint8_t channel(float v) {
    // For example, 2.5 truncates to 2 with a remainder of 0.5 and becomes 3; 254.7 becomes 255.
    const float c = std::min(std::max(0.0f, v), 255.0f);
    const auto whole = static_cast<uint8_t>(c);
    return static_cast<uint8_t>(whole + (c - static_cast<float>(whole) >= 0.5f));
}

// The encoded images when every one encoded, in the order of `Images`.
template <size_t N>
std::optional<Images> images_of(std::array<Result<std::vector<uint8_t>>, N>& encoded) {
    // 4 for `encode`, which leaves the logo empty, and 5 for `render`.
    static_assert(N == 4 || N == 5);
    for (const auto& png : encoded) {
        if (!png)
            return std::nullopt;
    }
    Images images{std::move(*encoded[0]),
                  std::move(*encoded[1]),
                  std::move(*encoded[2]),
                  std::move(*encoded[3]),
                  {}};
    if constexpr (N == 5)
        images.logo = std::move(*encoded[4]);
    return images;
}

} // namespace

RgbaImage Canvas::to_rgba() const {
    // `size_t{width}` keeps the product from overflowing 32 bits.
    RgbaImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for_each_band(height, [&](size_t first, size_t end) {
        for (size_t i = first * width, n = end * width; i < n; ++i) {
            for (size_t c = 0; c < 3; ++c)
                image.pixels[i * 4 + c] = channel(pixels[i * 3 + c]);
            image.pixels[i * 4 + 3] = 255;
        }
    });
    return image;
}

Canvas fill(const RgbaImage& picture, uint32_t width, uint32_t height, float focus) {
    return fill(premultiply(picture), width, height, focus);
}

namespace {

// Where `fill` takes its samples: the picture's crop corner, the picture's
// pixels per canvas pixel, and the sample grid within a canvas pixel.
struct SampleGrid {
    // The crop corner in picture pixels, picture pixels per canvas pixel, samples per axis, and
    // the sample positions within a pixel.
    float x0 = 0, y0 = 0, g = 1;
    int n = 1;
    std::array<float, 16> offset{};
};

// Rows first..end of a fill. The grid comes by value, so its numbers stay in
// registers while the canvas is written. `Samples` is the grid's n when known
// at compile time (1: a picture no larger than the canvas), else 0.
template <int Samples>
void fill_rows(const PremultipliedImage& picture, Canvas& canvas, const SampleGrid grid,
               size_t first, size_t end) {
    const int n = Samples > 0 ? Samples : grid.n;
    // Each of the n × n samples weighs 1/n², so their sum is the average.
    const float share = 1.0f / static_cast<float>(n * n);
    for (size_t y = first; y < end; ++y) {
        float* p = canvas.at(0, static_cast<uint32_t>(y));
        for (uint32_t x = 0; x < canvas.width; ++x, p += 3) {
            std::array<float, 4> sum{};
            for (int j = 0; j < n; ++j) {
                const float py = grid.y0 + grid.g * (static_cast<float>(y) + grid.offset[j]) - 0.5f;
                for (int i = 0; i < n; ++i) {
                    const float px =
                        grid.x0 + grid.g * (static_cast<float>(x) + grid.offset[i]) - 0.5f;
                    const auto s = sample(picture, px, py);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += s[c];
                }
            }
            const float alpha = sum[3] * share;
            for (int c = 0; c < 3; ++c)
                p[c] = sum[c] * share + kGround[c] * (1 - alpha);
        }
    }
}

} // namespace

Canvas fill(const PremultipliedImage& picture, uint32_t width, uint32_t height, float focus) {
    const float sw = static_cast<float>(picture.width), sh = static_cast<float>(picture.height);
    // The larger of the two ratios makes the picture cover both sides, and the excess is cropped.
    // A 1000 × 1000 picture into 920 × 430 gives f = 0.92, g ≈ 1.087 and n = 2.
    const float f = std::max(static_cast<float>(width) / sw, static_cast<float>(height) / sh);
    SampleGrid grid;
    grid.g = 1 / f;
    // At least one sample a pixel when enlarging; the cap of 16 matches the size of `offset`.
    grid.n = std::clamp(static_cast<int>(std::ceil(grid.g)), 1, 16);
    grid.x0 = (sw - static_cast<float>(width) / f) * 0.5f;
    // A focus of 0 keeps the top, 1 keeps the bottom and 0.5 centres the crop.
    grid.y0 = focus * (sh - static_cast<float>(height) / f);
    for (int i = 0; i < grid.n; ++i)
        grid.offset[i] = (i + 0.5f) / grid.n;
    Canvas canvas(width, height);
    for_each_band(height, [&](size_t first, size_t end) {
        if (grid.n == 1)
            fill_rows<1>(picture, canvas, grid, first, end);
        else
            fill_rows<0>(picture, canvas, grid, first, end);
    });
    return canvas;
}

void box_pass(const std::vector<float>& from, std::vector<float>& to, uint32_t width,
              uint32_t height, Axis axis) {
    const bool rows = axis == Axis::Horizontal;
    const uint32_t lines = rows ? height : width;
    const int64_t n = rows ? width : height;
    // Along a row the next pixel is 3 floats on; down a column it is a whole row on.
    const size_t step = rows ? 3 : size_t{width} * 3;
    for (uint32_t line = 0; line < lines; ++line) {
        const size_t start = rows ? size_t{line} * width * 3 : size_t{line} * 3;
        // Indices are clamped, so the edge pixels repeat.
        const auto in = [&](int64_t k, int c) {
            return from[start + static_cast<size_t>(std::clamp<int64_t>(k, 0, n - 1)) * step + c];
        };
        for (int c = 0; c < 3; ++c) {
            // The window for k = 0 covers taps -2..2, and the first three clamp to pixel 0. Each
            // later step adds tap k+2 and drops tap k-3, so the sum always holds five taps. With n
            // = 1 it is 5 × in(0), averaging to the pixel itself.
            float sum = 3 * in(0, c) + in(1, c) + in(2, c);
            for (int64_t k = 0; k < n; ++k) {
                if (k > 0)
                    sum += in(k + 2, c) - in(k - 3, c);
                to[start + static_cast<size_t>(k) * step + c] = sum / 5;
            }
        }
    }
}

RgbaImage capsule(const RgbaImage& icon, const RgbaImage& back, uint32_t width, uint32_t height,
                  Card card) {
    return capsule(premultiply(icon), premultiply(back), width, height, card);
}

RgbaImage capsule(const PremultipliedImage& icon, const PremultipliedImage& back, uint32_t width,
                  uint32_t height, Card card) {
    // The order matters: each step draws over the one before.
    Canvas canvas = blurred_ground(back, width, height);
    shade_and_glow(canvas, card.centre_y);
    draw_card(canvas, icon, card);
    return canvas.to_rgba();
}

std::array<Card, 3> cards(uint32_t icon_width, uint32_t icon_height) {
    const float ratio = static_cast<float>(icon_width) / static_cast<float>(icon_height);
    // The portrait card has a fixed width; the wide card follows the icon's aspect ratio up to
    // 552; the hero card follows it without a cap. A square icon gives widths of 504, 266.6 and
    // 372.
    return {Card{kPortraitCard, 414.0f}, Card{std::min(ratio * 266.6f, 552.0f), 202.1f},
            Card{ratio * 372.0f, 291.4f}};
}

namespace {

// What every image is drawn from, made ready once.
struct Sources {
    // A reference, so the caller's picture must outlive `Sources`.
    const RgbaImage& icon;
    PremultipliedImage front;
    std::optional<PremultipliedImage> ground;
    std::optional<PremultipliedImage> title;
    std::array<Card, 3> card;

    Sources(const RgbaImage& picture, const std::optional<RgbaImage>& background,
            const std::optional<RgbaImage>& overlay = std::nullopt)
        : icon(picture), front(premultiply(picture)),
          ground(background ? std::optional(premultiply(*background)) : std::nullopt),
          title(overlay ? std::optional(premultiply(*overlay)) : std::nullopt),
          card(cards(picture.width, picture.height)) {}

    // Without a background, the icon itself serves as the back picture.
    const PremultipliedImage& back() const { return ground ? *ground : front; }
    const PremultipliedImage& logo_picture() const { return title ? *title : front; }
};

// Image `which` of portrait, wide, hero and icon.
RgbaImage draw_one(const Sources& from, size_t which) {
    switch (which) {
    case 0:
        return capsule(from.front, from.back(), kArtSizes[0][0], kArtSizes[0][1], from.card[0]);
    case 1:
        return capsule(from.front, from.back(), kArtSizes[1][0], kArtSizes[1][1], from.card[1]);
    case 2:
        // Without a background the hero is a capsule drawn over a blur of the icon.
        return from.ground ? hero_with_background(*from.ground)
                           : capsule(from.front, from.front, kArtSizes[2][0], kArtSizes[2][1],
                                     from.card[2]);
    case 3:
        return compose(from.icon, kIconSide);
    default:
        return logo(from.logo_picture());
    }
}

// The images do not depend on each other: each core takes the next one, the
// largest first and the small ones last.
template <size_t N> void for_each_image(const std::function<void(size_t which)>& work) {
    // Ordered by area: hero 1920 × 620, portrait, wide, logo, then the 256 × 256 icon.
    constexpr std::array<size_t, 5> kLargestFirst = {2, 0, 1, 4, 3};
    std::array<size_t, N> order{};
    // With N = 4 the index 4 is left out; exactly N indices are below N, so `order` is filled.
    std::copy_if(kLargestFirst.begin(), kLargestFirst.end(), order.begin(),
                 [](size_t which) { return which < N; });
    WorkQueue queue(order.size());
    run_workers(worker_count(order.size()), [&] {
        while (const auto next = queue.take())
            work(order[*next]);
    });
}

} // namespace

std::array<RgbaImage, 4> draw(const RgbaImage& icon, const std::optional<RgbaImage>& background) {
    const Sources from(icon, background);
    std::array<RgbaImage, 4> images;
    // Each image index is handed out once, so each slot is written by a single worker.
    for_each_image<4>([&](size_t which) { images[which] = draw_one(from, which); });
    return images;
}

std::optional<Images> encode(const std::array<RgbaImage, 4>& drawn) {
    std::array<Result<std::vector<uint8_t>>, 4> encoded;
    for_each_image<4>([&](size_t which) { encoded[which] = encode_png(drawn[which]); });
    return images_of(encoded);
}

std::optional<Images> render(const RgbaImage& icon, const std::optional<RgbaImage>& background,
                             const std::optional<RgbaImage>& overlay) {
    const Sources from(icon, background, overlay);
    std::array<Result<std::vector<uint8_t>>, 5> encoded;
    // Each image is encoded by the same task that drew it, so the drawn pixels are dropped as soon
    // as that image is encoded.
    for_each_image<5>([&](size_t which) { encoded[which] = encode_png(draw_one(from, which)); });
    return images_of(encoded);
}

std::optional<Images> steam_art(const Settings& settings) {
    // Only a missing or unreadable icon stops the images; a missing background or overlay just
    // falls back to the icon.
    const auto source = icon_source(settings);
    if (!source)
        return std::nullopt;
    const auto icon = picture_at(*source);
    if (!icon)
        return std::nullopt;
    return render(*icon, picture_at(background_path(settings)),
                  picture_at(copy_art(settings.gamePaths).overlay));
}

} // namespace steam
