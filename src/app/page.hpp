#pragma once
// The page's files, compiled into the program.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace page {

struct PageFile {
    std::string_view path; ///< relative to the page's root, e.g. "js/bridge.js"
    std::span<const uint8_t> data;
};

/// Every embedded file (generated at build time).
std::span<const PageFile> files();
/// The file at a request path ("/" and "" mean "index.html"); nothing when missing.
std::optional<PageFile> find(std::string_view request_path);
/// The media type for a file name, by its extension.
std::string_view mime_type(std::string_view path);

} // namespace page
