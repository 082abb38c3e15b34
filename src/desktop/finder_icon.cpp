/*
 * Sets or clears the packaged launcher's own icon. When setting, it first brings the composed icon
 * up to date on the calling thread, then runs the platform change on the main thread and reads
 * back the result.
 */
#include "desktop/finder_icon.hpp"

#include "app/main_thread.hpp"
#include "desktop/art.hpp"
#include "platform/package.hpp"
#include "desktop/cache.hpp"
#include "platform/finder_icon.hpp"

namespace fs = std::filesystem;

bool has_finder_icon() {
    const auto bundle = platform::app_bundle();
    return bundle && platform::has_finder_icon(*bundle);
}

Result<bool> finder_icon(AppHandle& app, const Settings& settings, bool set) {
    const auto bundle = platform::app_bundle();
    if (!bundle)
        return fail("the launcher is not running from an .app (development build)");
    std::optional<fs::path> icon;
    if (set) {
        // Composing runs here, before the main thread is asked for anything, so the main thread
        // never waits on PNG work.
        icon = refresh(app_icon_path(app.places.data), icon_source(settings));
        if (!icon)
            return fail("no ICON0.PNG from your copy yet");
    }
    TRY(wait_on_main_thread<void>(app.lifecycle, [bundle = *bundle, icon] {
        return platform::set_finder_icon(bundle, icon);
    }));
    return platform::has_finder_icon(*bundle);
}
