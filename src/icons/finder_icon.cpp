/*
 * Sets or clears the running package's own icon by handing the platform call to the main thread
 * and waiting for it, then reports whether the package wears the icon afterward.
 */
#include "icons/finder_icon.hpp"

#include "icons/art.hpp"
#include "icons/bundle.hpp"
#include "icons/cache.hpp"
#include "platform/finder_icon.hpp"
#include "settings/settings_file.hpp"

#include <future>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Runs the change where the window system wants it and waits for its answer.
Result<void> set_on_main_thread(AppHandle& app, const fs::path& bundle,
                                const std::optional<fs::path>& icon) {
    // The promise is shared so the queued lambda keeps it alive after this function returns; if
    // the lambda is dropped unrun, get() throws instead of blocking forever.
    auto answer = std::make_shared<std::promise<Result<void>>>();
    auto result = answer->get_future();
    app.lifecycle.run_on_main_thread(
        [answer, bundle, icon] { answer->set_value(platform::set_finder_icon(bundle, icon)); });
    try {
        return result.get();
    } catch (const std::future_error&) {
        // The work was dropped unrun: the window has gone.
        return fail("the window closed before the icon was changed");
    }
}

} // namespace

bool has_finder_icon() {
    const auto bundle = app_bundle();
    return bundle && platform::has_finder_icon(*bundle);
}

Result<bool> finder_icon(AppHandle& app, bool set) {
    const auto bundle = app_bundle();
    if (!bundle)
        return fail("the launcher is not running from an .app (development build)");
    std::optional<fs::path> icon;
    if (set) {
        // Only setting needs the composed icon, and lacking it fails before the main thread is
        // asked; clearing passes an empty icon to the platform call.
        icon = refresh(app_icon_path(), icon_source(load_settings_file()));
        if (!icon)
            return fail("no ICON0.PNG from your copy yet");
    }
    TRY(set_on_main_thread(app, *bundle, icon));
    // The answer is read back from the package, not assumed from `set`.
    return platform::has_finder_icon(*bundle);
}
