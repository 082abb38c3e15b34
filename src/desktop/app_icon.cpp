/*
 * Keeps the app's icon and the game window's icon in step with the game icon. sync_app_icon runs
 * sync_now as a background activity. sync_now builds a key from the icon's path and modification
 * time and hands the file to the window only when that key differs from the one shared in app
 * state, so repeated syncs with an unchanged icon do nothing. game_window_icon replaces the value
 * "game" in PS3_WINDOW_ICON lines with the icon's path.
 */
#include "desktop/app_icon.hpp"

#include "app/activity.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/png.hpp"
#include "desktop/cache.hpp"

#include <chrono>

namespace fs = std::filesystem;

namespace {

// Reads the icon and hands it to the window; an unreadable file shows the default.
void apply_app_icon(AppHandle& app, const std::optional<fs::path>& icon) {
    std::string png;
    if (icon) {
        if (auto bytes = read_file(*icon, png::kMemoryLimit))
            png = std::move(*bytes);
    }
    app.lifecycle.show_app_icon(std::move(png));
}

void sync_now(AppHandle& app, const Settings& settings) {
    const auto icon = composed_icon(settings, app.places.data);
    const std::string key = icon_key(icon);
    // The key is updated before the icon is applied, while `shown` is still held.
    auto shown = app.state.app_icon_key.lock();
    if (*shown == key)
        return;
    *shown = key;
    apply_app_icon(app, icon);
}

} // namespace

// An unreadable modification time gives 0, as in "/x/icon.png@0", so the key still changes when
// the path does.
std::string icon_key(const std::optional<fs::path>& icon) {
    if (!icon)
        return "";
    std::error_code ec;
    const auto modified = fs::last_write_time(*icon, ec);
    long long nanoseconds = 0;
    if (!ec) {
        const auto since_epoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
        nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    }
    return path_text(*icon) + "@" + std::to_string(nanoseconds);
}

void game_window_icon(const Settings& settings, EnvPairs& env, IconWork work,
                      const fs::path& data) {
    // Outer empty means not worked out yet; inner empty means no icon, which leaves the value
    // "game".
    std::optional<std::optional<fs::path>> icon; // worked out once, when first needed
    for (auto& [name, value] : env) {
        if (name != "PS3_WINDOW_ICON" || value != "game")
            continue;
        if (!icon)
            icon = work == IconWork::Compose ? composed_icon(settings, data)
                                             : known_icon(settings, data);
        if (*icon)
            value = path_text(**icon);
    }
}

Result<void> sync_app_icon(const AppPtr& app, Settings settings) {
    return start_activity(
        [app, settings = std::move(settings)] { sync_now(*app, settings); });
}
