// Commands of the launcher's own updates: the release check, the install and
// the restart.
#include "lib/command_table.hpp"
#include "settings/settings_file.hpp"
#include "update/check.hpp"
#include "update/updater.hpp"

namespace {

Result<Json> check(AppHandle& app, const Args& args) {
    const bool online = TRY(args.boolean("online"));
    return to_json(check_updates(app.state, load_settings_file(app.places.data),
                                 online ? Online::Yes : Online::No));
}

Result<Json> install(AppHandle& app, const Args&) {
    return Json(TRY(install_update(app, load_settings_file(app.places.data))));
}

Result<Json> cancel(AppHandle& app, const Args&) {
    cancel_update(app.state);
    return Json();
}

Result<Json> restart(AppHandle& app, const Args&) {
    TRY(restart_app(app));
    return Json();
}

} // namespace

void add_update_commands(CommandTable& table) {
    // The check waits for curl (up to about 8 seconds an address) and the
    // install for a whole download: both off the main thread.
    table.add({"check_updates", Runs::Blocking, check});
    table.add({"install_update", Runs::Blocking, install});
    table.add({"cancel_update", Runs::Ordered, cancel});
    table.add({"restart_app", Runs::Ordered, restart});
}
