#include "formats/png.hpp"

#include "formats/png_write.hpp"

#include <spng.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

struct CtxFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

std::string decoder_text(int code) {
    return std::string("PNG: ") + spng_strerror(code);
}

std::string not_an_icon_size(uint32_t width, uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height) + ": not an icon size";
}

uint32_t big_endian_at(std::span<const uint8_t> bytes, size_t at) {
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
           (uint32_t(bytes[at + 2]) << 8) | uint32_t(bytes[at + 3]);
}

// The decoder refuses sides above its limit before it reports them; the header
// it has just read sits at a fixed place (signature, chunk length and type,
// then width and height), so the refusal can still name the size.
std::string side_limit_text(std::span<const uint8_t> bytes) {
    constexpr size_t kWidthAt = 16, kHeightAt = 20;
    if (bytes.size() < kHeightAt + 4)
        return "PNG: image size over the limit";
    return not_an_icon_size(big_endian_at(bytes, kWidthAt), big_endian_at(bytes, kHeightAt));
}

Result<Ctx> decoder_for(std::span<const uint8_t> bytes) {
    Ctx ctx(spng_ctx_new(0));
    if (!ctx)
        return fail("PNG: out of memory");
    spng_set_image_limits(ctx.get(), png::kMaxSide, png::kMaxSide);
    spng_set_chunk_limits(ctx.get(), png::kChunkLimit, png::kMemoryLimit);
    // A damaged critical chunk refuses the picture; a damaged ancillary one is skipped.
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    if (int r = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()))
        return fail(decoder_text(r));
    return ctx;
}

} // namespace

Result<RgbaImage> decode_png(std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return fail("PNG: no data");
    const Ctx ctx = TRY(decoder_for(bytes));
    spng_ihdr ihdr{};
    if (int r = spng_get_ihdr(ctx.get(), &ihdr)) {
        if (r == SPNG_EUSER_WIDTH || r == SPNG_EUSER_HEIGHT)
            return fail(side_limit_text(bytes));
        return fail(decoder_text(r));
    }
    if (ihdr.width < 1 || ihdr.height < 1 || ihdr.width > png::kMaxSide ||
        ihdr.height > png::kMaxSide)
        return fail(not_an_icon_size(ihdr.width, ihdr.height));
    size_t size = 0;
    if (int r = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size))
        return fail(r == SPNG_EOVERFLOW ? "image too large" : decoder_text(r));
    if (size > png::kMemoryLimit)
        return fail("PNG: the picture needs more than 64 MiB to decode");
    RgbaImage image{ihdr.width, ihdr.height, std::vector<uint8_t>(size)};
    if (int r = spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8,
                                  SPNG_DECODE_TRNS))
        return fail(decoder_text(r));
    // Reading on to the end checks the last data chunk's CRC too.
    if (int r = spng_decode_chunks(ctx.get()))
        return fail(decoder_text(r));
    return image;
}

namespace {

// Every row with filter type 2 (Up): each byte minus the one above it (the
// first row as it is). One fixed filter costs a single pass that vectorises,
// where trying all five per row cost more than compressing; on our pictures
// (smooth grounds, drawn shapes, game art) Up compresses as well as the
// per-row choice did.
std::unique_ptr<uint8_t[]> up_filtered(const RgbaImage& image, size_t size) {
    const size_t stride = size_t(image.width) * 4;
    auto rows = std::make_unique_for_overwrite<uint8_t[]>(size);
    const uint8_t* pixels = image.pixels.data();
    for (size_t y = 0; y < image.height; ++y) {
        uint8_t* out = &rows[y * (stride + 1)];
        const uint8_t* row = pixels + y * stride;
        *out++ = 2;
        if (y == 0) {
            std::copy_n(row, stride, out);
            continue;
        }
        const uint8_t* above = row - stride;
        for (size_t i = 0; i < stride; ++i)
            out[i] = static_cast<uint8_t>(row[i] - above[i]);
    }
    return rows;
}

} // namespace

Result<std::vector<uint8_t>> encode_png(const RgbaImage& image) {
    if (image.pixels.size() != size_t(image.width) * image.height * 4)
        return fail("PNG: the picture's pixels do not match its size");
    if (image.width < 1 || image.height < 1)
        return fail("PNG: the picture has no pixels");
    const size_t size = (size_t(image.width) * 4 + 1) * image.height;
    const auto rows = up_filtered(image, size);
    const auto file =
        png::write(image.width, image.height, png::Colour::TruecolourAlpha, {rows.get(), size});
    if (!file)
        return fail("PNG: out of memory");
    const auto* start = reinterpret_cast<const uint8_t*>(file->data());
    return std::vector<uint8_t>(start, start + file->size());
}
