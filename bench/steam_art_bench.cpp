// Draws the four Steam images from a game-sized icon and a 1920 × 1080
// background, encodes the same four images as PNG, and makes the whole set as
// adding to Steam does (each image encoded as soon as it is drawn), several
// rounds each, all on every core; prints the median times, the ratio of drawing to
// encoding (the goals: drawing costs no more than encoding, and the set takes
// at most 150 ms) and the machine's load.
//   steam_art_bench [ROUNDS]   (default 5)
#include "formats/png.hpp"
#include "side_by_side.hpp"
#include "steam/art.hpp"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int rounds = bench::rounds_from(argc, argv, 5);
    const RgbaImage icon = bench::picture(320, 176);
    const RgbaImage background = bench::picture(1920, 1080);
    std::array<RgbaImage, 4> drawn;
    const double draw_s = bench::median_seconds(rounds, [&] { drawn = steam::draw(icon, background); });
    size_t bytes = 0;
    const double encode_s = bench::median_seconds(rounds, [&] {
        const auto images = steam::encode(drawn);
        if (!images)
            std::abort();
        bytes = images->portrait.size() + images->wide.size() + images->hero.size() +
                images->icon.size();
    });
    const double set_s = bench::median_seconds(rounds, [&] {
        if (!steam::render(icon, background))
            std::abort();
    });
    std::printf("medians: draw 4 images: %.1f ms  encode_png 4 images: %.1f ms (%zu bytes)  "
                "ratio %.2f  set (drawn and encoded together) %.1f ms  (%s)\n",
                1000 * draw_s, 1000 * encode_s, bytes, draw_s / encode_s, 1000 * set_s,
                bench::load_text().c_str());
    return 0;
}
