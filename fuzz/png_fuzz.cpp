// Arbitrary bytes into the PNG decoder: it may refuse them, but it must never
// crash, and what it gives back must be a picture within the icon limits whose
// pixels match its size.
#include "formats/png.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = decode_png(std::span(data, size));
    if (!image)
        return 0;
    if (image->width < 1 || image->height < 1 || image->width > png::kMaxSide ||
        image->height > png::kMaxSide)
        __builtin_trap();
    if (image->pixels.size() != size_t(image->width) * image->height * 4)
        __builtin_trap();
    return 0;
}
