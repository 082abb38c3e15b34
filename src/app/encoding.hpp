#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// RFC 4648 Base64 with padding and no line breaks.
std::string base64(std::span<const uint8_t> bytes);
inline std::string base64(std::string_view bytes) {
    return base64({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}
/// base64 of the bytes appended to `out`.
void append_base64(std::string& out, std::span<const uint8_t> bytes);
/// "data:" + media type + ";base64," + the bytes.
std::string data_url_of(std::string_view bytes, std::string_view media_type);
/// "data:" + media type + ";base64," + the file; nothing when it can't be
/// read or holds more than `max_bytes`, so no picture swells an answer.
std::optional<std::string> data_url(const std::filesystem::path& file, std::string_view media_type,
                                    uint64_t max_bytes);
