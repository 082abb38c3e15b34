// Composes the application icon at 1024 pixels and encodes the result as PNG,
// several rounds each, and prints both times and their ratio (the goal:
// composing costs no more than encoding).
//   icon_bench [ROUNDS]   (default 5)
#include "formats/compose.hpp"
#include "formats/png.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// A picture with some detail, the size of a game's ICON0.PNG.
RgbaImage game_picture() {
    RgbaImage image{320, 176, {}};
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x)
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(x * 7 ^ y), uint8_t(y * 3), uint8_t(x + y), 255});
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
    const RgbaImage picture = game_picture();
    RgbaImage icon;
    const double compose_s = seconds(rounds, [&] { icon = compose(picture, 1024); });
    size_t png_size = 0;
    const double encode_s = seconds(rounds, [&] {
        const auto png = encode_png(icon);
        if (!png)
            std::abort();
        png_size = png->size();
    });
    std::printf("compose 1024: %.1f ms  encode_png: %.1f ms (%zu bytes)  ratio %.2f\n",
                1000 * compose_s / rounds, 1000 * encode_s / rounds, png_size,
                compose_s / encode_s);
    return 0;
}
