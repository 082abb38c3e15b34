#pragma once
// Data URLs of pictures the page asks for again and again (the status's icon
// and background), kept while their files stay the same.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// `data_url` of the file, read and encoded again only when the file's path,
/// size or modification time has changed since the last call; safe to call
/// from any thread. A few recent files are kept.
std::optional<std::string> cached_data_url(const std::filesystem::path& file,
                                           std::string_view media_type, uint64_t max_bytes);
