/*
 * Builds the JSON the Home page shows from the settings, the data folders and the app's running
 * state. The icon and background come from the resolved install, or from copy_art over the game
 * paths when no install resolves. They are sent as PNG data URLs through a cache keyed on the
 * file, so repeated status calls do not re-encode them. The newest port save, whether the game or
 * a rebuild is running, and several host paths complete the object. Paths that do not exist come
 * out as JSON null.
 */
#include "session/status.hpp"

#include "session/data_url_cache.hpp"
#include "app/text.hpp"
#include "desktop/art.hpp"
#include "platform/package.hpp"
#include "desktop/finder_icon.hpp"
#include "platform/build_tools.hpp"
#include "platform/folders.hpp"
#include "platform/system.hpp"
#include "saves/slots.hpp"
#include "settings/locations.hpp"

namespace fs = std::filesystem;

namespace {

// The port's pictures are an icon and a 1920x1080 background; a file larger
// than this is damage or a mistake and is not sent.
constexpr uint64_t kMaxPictureBytes = 8u << 20;

// An empty path gives null. When cached_data_url gives nothing, as for a file over 8 MiB, Json()
// is null too, so the page gets no picture rather than an error.
Json picture(const std::string& path) {
    if (path.empty())
        return nullptr;
    // The same pictures come with every status: encoded once per file version.
    auto url = cached_data_url(fs::path(path), "image/png", kMaxPictureBytes);
    return url ? Json(std::move(*url)) : Json();
}

// The Home page's summary of the newest port save.
Json save_info(const std::optional<Slot>& slot) {
    if (!slot)
        return nullptr;
    return Json{{"title", slot->title},
                {"subtitle", slot->subtitle},
                {"detail", slot->detail},
                {"modified", slot->modified},
                {"folder", slot->path}};
}

} // namespace

// When installDir resolves, "install" holds the record and "installError" is null. Otherwise
// "install" is null and "installError" holds the failure text. "finderIcon" can only be true when
// the app runs from a bundle.
Json get_status(AppState& state, const Settings& settings, const Places& places) {
    const auto install = resolve_install(fs::path(settings.installDir));
    std::string icon, background;
    if (install) {
        icon = install->icon;
        background = install->background;
    } else {
        CopyArt art = copy_art(settings.gamePaths);
        icon = std::move(art.icon);
        background = std::move(art.background);
    }
    const auto bundle = platform::app_bundle();
    const auto script = platform::rebuild_script_in(platform::resource_dir());
    const Json last = save_info(last_save(settings, places));
    const bool game_running = state.game.busy();
    const bool rebuild_running = state.rebuild_pid.get().has_value();
    return Json{
        {"installDir", settings.installDir},
        {"install", install ? to_json(*install) : Json()},
        {"installError", install ? Json() : Json(install.error())},
        {"icon", picture(icon)},
        {"background", picture(background)},
        {"lastSave", last},
        {"gameRunning", game_running},
        {"rebuildRunning", rebuild_running},
        {"rebuildScript", script ? Json(path_text(*script)) : Json()},
        {"dataRoot", path_text(places.data)},
        {"defaultInstallDir", path_text(platform::default_install_dir())},
        {"hostSupported", true},
        {"os", std::string(platform::host_os())},
        {"appBundle", bundle ? Json(path_text(*bundle)) : Json()},
        {"finderIcon", bundle.has_value() && has_finder_icon()},
    };
}

// Wraps detect_rpcs3_game for the page: the folder's path text, or null.
Json detect_rpcs3() {
    const auto dir = detect_rpcs3_game();
    return Json{{"gameDir", dir ? Json(path_text(*dir)) : Json()}};
}
