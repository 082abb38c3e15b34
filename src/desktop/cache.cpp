/*
 * Keeps one composed icon per data root and composes it again only when its source changes.
 * refresh compares a stamp of the source's path, size and modification second with the stamp kept
 * in a ".src" file beside the icon. On a mismatch it decodes the source, composes it and writes
 * the PNG, then writes the new stamp, each through an atomic temp-file write. known_icon only
 * looks for the icon, while composed_icon may compose it.
 */
#include "desktop/cache.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/compose.hpp"
#include "desktop/art.hpp"

#include <chrono>
#include <iostream>
#include <mutex>
#include <span>

namespace fs = std::filesystem;

namespace {

// Serialises refresh across threads, so two callers never write the icon, its stamp or their temp
// files at once.
std::mutex g_refresh_lock;

// A stamp is four short lines.
constexpr uint64_t kSmallFile = 64 * 1024;

fs::path with_suffix(const fs::path& path, const char* suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

Result<void> compose_into(const fs::path& destination, const fs::path& source) {
    // The source read is capped at the PNG decoder's memory limit before it is decoded.
    const std::string bytes = TRY(read_file(source, png::kMemoryLimit));
    const auto* start = reinterpret_cast<const uint8_t*>(bytes.data());
    const RgbaImage picture = TRY(decode_png(std::span(start, bytes.size())));
    const auto png = TRY(encode_png(compose(picture, kAppIconSize)));
    std::error_code ec;
    // The data root may not exist yet on first use.
    fs::create_directories(destination.parent_path(), ec);
    if (ec)
        return fail(path_text(destination.parent_path()) + ": " + ec.message());
    const std::string_view text(reinterpret_cast<const char*>(png.data()), png.size());
    return write_file_atomic(destination, with_suffix(destination, ".tmp"), text);
}

bool holds(const fs::path& destination, const std::string& stamp) {
    if (!is_file(destination))
        return false;
    // A stamp file that is missing, unreadable or too large counts as no match, so the icon is
    // treated as stale and composed again.
    const auto old = read_file(with_suffix(destination, ".src"), kSmallFile);
    return old && *old == stamp;
}

} // namespace

fs::path app_icon_path(const fs::path& data) {
    return data / "app-icon.png";
}

std::optional<std::string> stamp_text(const fs::path& source) {
    std::error_code ec;
    const auto size = fs::file_size(source, ec);
    if (ec)
        return std::nullopt;
    const auto modified = fs::last_write_time(source, ec);
    if (ec)
        return std::nullopt;
    // The time is converted to system time and floored to whole seconds, so two writes within the
    // same second with the same size give the same stamp.
    const auto since_epoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
    return path_text(source) + "\n" + std::to_string(size) + "\n" + std::to_string(seconds) +
           "\n1\n";
}

std::optional<fs::path> refresh(const fs::path& destination,
                                const std::optional<fs::path>& source) {
    std::lock_guard lock(g_refresh_lock);
    const auto stamp = source ? stamp_text(*source) : std::nullopt;
    // With no stamp (no source, or its metadata unreadable), composing is skipped and the code
    // falls through to whatever icon is already on disk.
    if (stamp && !holds(destination, *stamp)) {
        auto made = compose_into(destination, *source);
        if (made)
            made = write_file_atomic(with_suffix(destination, ".src"),
                                     with_suffix(destination, ".src.tmp"), *stamp);
        if (!made)
            std::cerr << "[launcher] app icon from " << path_text(*source) << ": " << made.error()
                      << "\n";
    }
    // Even after a failure, an earlier icon still on disk is returned.
    if (is_file(destination))
        return destination;
    return std::nullopt;
}

std::optional<fs::path> known_icon(const Settings& settings, const fs::path& data) {
    // The stamp is not checked, so this may be an icon composed from an earlier source.
    if (!settings.gameIcon || !is_file(app_icon_path(data)))
        return std::nullopt;
    return app_icon_path(data);
}

std::optional<fs::path> composed_icon(const Settings& settings, const fs::path& data) {
    if (!settings.gameIcon)
        return std::nullopt;
    return refresh(app_icon_path(data), icon_source(settings));
}
