/*
 * Resolves request paths to the page files compiled into the program and gives media types by the
 * end of a file name.
 */
#include "app/page.hpp"

#include <array>
#include <utility>

namespace page {

std::optional<PageFile> find(std::string_view request_path) {
    // A query or fragment is cut off first, then every leading slash, so "/js/app.js?v=2#top"
    // looks up "js/app.js" and "/" looks up "index.html".
    const size_t query = request_path.find_first_of("?#");
    if (query != std::string_view::npos)
        request_path = request_path.substr(0, query);
    while (request_path.starts_with('/'))
        request_path.remove_prefix(1);
    if (request_path.empty())
        request_path = "index.html";
    // The match is exact and case-sensitive, the first one wins, and an entry with an empty path
    // never matches.
    for (const auto& file : files()) {
        if (!file.path.empty() && file.path == request_path)
            return file;
    }
    return std::nullopt;
}

std::string_view mime_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // Suffixes are tried in table order and the first that ends the path wins; with none, a
    // generic binary type is given.
    for (const auto& [ext, type] : kTypes) {
        if (path.ends_with(ext))
            return type;
    }
    return "application/octet-stream";
}

} // namespace page
