/*
 * Does the work of the install and restart commands. install_update checks, in order, the build, a
 * running install, an update already installed, the game and a rebuild, the package's place and
 * the key. It then fetches the newest release and hands it to install_release with a progress
 * callback and a cancel flag. The Updating guard lets cancel_update act only during an install. A
 * success records updated_package and updated_to, which restart_app uses to start the new
 * package's program.
 */
#include "update/updater.hpp"

#include "app/build_info.hpp"
#include "platform/package.hpp"
#include "desktop/finder_icon.hpp"
#include "update/blocker.hpp"
#include "update/install.hpp"
#include "update/manifest.hpp"
#include "update/package_swap.hpp"
#include "update/version.hpp"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Sets `updating` for its life; a second install is refused while one runs.
class Updating {
  public:
    // exchange(true) returns the old value, so only the guard that turned the flag from false to
    // true owns it and clears it later; a second guard sees true and leaves it alone.
    explicit Updating(AppState& state) : m_state(state), m_owned(!state.updating.exchange(true)) {}
    ~Updating() {
        if (m_owned)
            m_state.updating.set(false);
    }
    // Copies are deleted so the flag is cleared at most once.
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;
    bool owned() const { return m_owned; }

  private:
    AppState& m_state;
    bool m_owned;
};

Result<void> refuse_while_busy(AppState& state) {
    if (state.game.busy())
        return fail("blocked:game");
    if (state.rebuild_pid.get())
        return fail("blocked:rebuild");
    return {};
}

Result<ReleaseArchive> newer_release() {
    const auto manifest = TRY(fetch_latest());
    // No manifest, or one not newer than the running version, ends the install.
    if (!manifest || !is_newer(manifest->version, app_version()))
        return fail("there is no newer version");
    if (!manifest->installable)
        return fail("blocked:platform");
    return ReleaseArchive{manifest->version, manifest->url, manifest->signature};
}

} // namespace

std::string update_key() {
    // A built-in key, or any release build, is returned as is even when empty, so only a
    // development build without a key reads the environment variable.
    if (!update_public_key().empty() || release_build())
        return std::string(update_public_key());
    const char* key = std::getenv("VESPERUN1_TEST_UPDATE_KEY");
    return key != nullptr ? key : "";
}

Result<std::string> install_update(AppHandle& app, const Settings& settings) {
    if (updates_disabled())
        return fail("updates are turned off (VESPERUN1_NO_UPDATE_CHECK)");
    // Taken before the other checks so that two concurrent calls cannot both pass them; the flag
    // is cleared on every return.
    Updating guard(app.state);
    if (!guard.owned())
        return fail("an update is already being installed");
    // Once an update is installed, another waits for a restart.
    if (app.state.updated_to.get())
        return fail("an update is already installed: restart the app to finish");
    TRY(refuse_while_busy(app.state));
    const auto package = platform::app_bundle();
    if (auto word = blocker_for(package))
        return fail("blocked:" + *word);
    const std::string key = update_key();
    if (key.empty())
        return fail("this build has no key to check updates with: download the new version from "
                    "the release page");

    const ReleaseArchive release = TRY(newer_release());
    // A custom Finder icon lives inside the .app (its "Icon\r" file), so the
    // new bundle comes without it: it is put on the new one again.
    const bool had_icon = has_finder_icon();
    // Cleared before the download so that a cancel left over from an earlier install does not stop
    // this one.
    app.state.update_cancel.store(false);
    TRY(install_release(
        *package, release, key,
        [&app](const Progress& progress) { app.events.emit("update-progress", to_json(progress)); },
        &app.state.update_cancel));
    // The icon's result is ignored: failing to put it back does not fail an install that already
    // succeeded.
    if (had_icon)
        (void)finder_icon(app, settings, true);
    app.state.updated_package.set(*package);
    app.state.updated_to.set(release.version);
    return release.version;
}

void cancel_update(AppState& state) {
    if (state.updating.get())
        state.update_cancel.store(true);
}

Result<void> restart_app(AppHandle& app) {
    TRY(refuse_while_busy(app.state));
    // After an update, the new package's program is started; otherwise the running one is
    // restarted.
    if (const auto package = app.state.updated_package.get()) {
        app.lifecycle.restart_app_from(platform::package_program(*package));
        return {};
    }
    app.lifecycle.restart_app();
    return {};
}
