#include "formats/png.hpp"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct CtxFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

struct BufferFree {
    void operator()(void* buffer) const { std::free(buffer); }
};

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

Result<std::vector<uint8_t>> encode_png(const RgbaImage& image) {
    if (image.pixels.size() != size_t(image.width) * image.height * 4)
        return fail("PNG: the picture's pixels do not match its size");
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx)
        return fail("PNG: out of memory");
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = image.width;
    ihdr.height = image.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int r = spng_set_ihdr(ctx.get(), &ihdr))
        return fail(decoder_text(r));
    if (int r = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE))
        return fail(decoder_text(r));
    size_t length = 0;
    int error = 0;
    std::unique_ptr<void, BufferFree> buffer(spng_get_png_buffer(ctx.get(), &length, &error));
    if (!buffer)
        return fail(decoder_text(error));
    const auto* start = static_cast<const uint8_t*>(buffer.get());
    return std::vector<uint8_t>(start, start + length);
}
