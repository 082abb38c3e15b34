// Composes the application icon at 1024 pixels and encodes the result as PNG,
// several rounds each, and prints both median times, their ratio (the goal:
// composing costs no more than encoding) and the machine's load.
//   icon_bench [ROUNDS]   (default 5)
#include "formats/compose.hpp"
#include "formats/png.hpp"
#include "side_by_side.hpp"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int rounds = bench::rounds_from(argc, argv, 5);
    const RgbaImage picture = bench::picture(320, 176);
    RgbaImage icon;
    const double compose_s = bench::median_seconds(rounds, [&] { icon = compose(picture, 1024); });
    size_t png_size = 0;
    const double encode_s = bench::median_seconds(rounds, [&] {
        const auto png = encode_png(icon);
        if (!png)
            std::abort();
        png_size = png->size();
    });
    std::printf("medians: compose 1024: %.1f ms  encode_png: %.1f ms (%zu bytes)  ratio %.2f  (%s)\n",
                1000 * compose_s, 1000 * encode_s, png_size, compose_s / encode_s,
                bench::load_text().c_str());
    return 0;
}
