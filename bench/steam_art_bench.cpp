// Draws the four Steam images from a game-sized icon and a 1920 × 1080
// background, encodes the same four images as PNG, and makes the whole set as
// adding to Steam does (each image encoded as soon as it is drawn), several
// rounds each, all on every core; prints the times and the ratio of drawing to
// encoding (the goals: drawing costs no more than encoding, and the set takes
// at most 150 ms).
//   steam_art_bench [ROUNDS]   (default 5)
#include "formats/png.hpp"
#include "steam/art.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

RgbaImage picture(uint32_t w, uint32_t h) {
    RgbaImage image{w, h, {}};
    image.pixels.reserve(size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x)
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(x * 7 ^ y), uint8_t(y * 3 + x / 5), uint8_t(x + y), 255});
    }
    return image;
}

template <class F> double seconds(int rounds, F&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const RgbaImage icon = picture(320, 176);
    const RgbaImage background = picture(1920, 1080);
    std::array<RgbaImage, 4> drawn;
    const double draw_s = seconds(rounds, [&] { drawn = steam::draw(icon, background); });
    size_t bytes = 0;
    const double encode_s = seconds(rounds, [&] {
        const auto images = steam::encode(drawn);
        if (!images)
            std::abort();
        bytes = images->portrait.size() + images->wide.size() + images->hero.size() +
                images->icon.size();
    });
    const double set_s = seconds(rounds, [&] {
        if (!steam::render(icon, background))
            std::abort();
    });
    std::printf("draw 4 images: %.1f ms  encode_png 4 images: %.1f ms (%zu bytes)  ratio %.2f  "
                "set (drawn and encoded together) %.1f ms\n",
                1000 * draw_s / rounds, 1000 * encode_s / rounds, bytes, draw_s / encode_s,
                1000 * set_s / rounds);
    return 0;
}
