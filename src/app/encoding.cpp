/*
 * Encodes bytes as padded Base64 and builds data URLs on top of it. base64 and data_url_of both go
 * through append_base64, which extends the string in place, so a URL's prefix and payload share
 * one buffer. data_url reads the file with a byte cap and gives nothing on any read failure,
 * oversize included.
 */
#include "app/encoding.hpp"

#include "app/files.hpp"

std::string base64(std::span<const uint8_t> bytes) {
    std::string out;
    append_base64(out, bytes);
    return out;
}

void append_base64(std::string& out, std::span<const uint8_t> bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t start = out.size();
    // Every started group of 3 input bytes gives 4 characters: for 5 bytes, (5 + 2) / 3 = 2
    // groups, so 8 characters are appended after `start`.
    const size_t size = start + (bytes.size() + 2) / 3 * 4;
    // Written in place into room made without filling it first; the size is
    // kept here, as GCC 12's library may pass the capacity to the writer.
    out.resize_and_overwrite(size, [&](char* data, size_t) {
        char* to = data + start;
        size_t i = 0;
        for (; i + 3 <= bytes.size(); i += 3) {
            // Packs three bytes into a 24-bit value and takes four 6-bit indices from the top
            // down.
            const uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
            *to++ = kAlphabet[v >> 18];
            *to++ = kAlphabet[v >> 12 & 63];
            *to++ = kAlphabet[v >> 6 & 63];
            *to++ = kAlphabet[v & 63];
        }
        const size_t rest = bytes.size() - i;
        if (rest != 0) {
            // A tail of 1 or 2 bytes is padded with zero bits: 1 byte gives two characters and
            // "==", 2 bytes give three characters and "=".
            const uint32_t v = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
            *to++ = kAlphabet[v >> 18];
            *to++ = kAlphabet[v >> 12 & 63];
            *to++ = rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
            *to++ = '=';
        }
        return size;
    });
}

std::string data_url_of(std::string_view bytes, std::string_view media_type) {
    std::string url = "data:";
    // Reserves 5 for "data:", 8 for ";base64," and the encoded length, so the append makes no
    // second allocation.
    url.reserve(5 + media_type.size() + 8 + (bytes.size() + 2) / 3 * 4);
    url += media_type;
    url += ";base64,";
    append_base64(url, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return url;
}

std::optional<std::string> data_url(const std::filesystem::path& file, std::string_view media_type,
                                    uint64_t max_bytes) {
    auto bytes = read_file(file, max_bytes);
    if (!bytes)
        return std::nullopt;
    return data_url_of(*bytes, media_type);
}
