// Commands of the Steam shortcut. The list work runs on the blocking pool.
#include "app/build_info.hpp"
#include "platform/package.hpp"
#include "lib/command_table.hpp"
#include "platform/system.hpp"
#include "settings/settings_file.hpp"
#include "steam/steam_commands.hpp"

namespace {

// Only a host reported as "macos" gets the wording that names the platform; every other host gets
// the general text.
std::string no_package_text() {
    if (platform::host_os() == "macos")
        return "Add to Steam needs the packaged app on macOS";
    return "Add to Steam needs the packaged app";
}

} // namespace

void add_steam_commands(CommandTable& table) {
    table.add({"steam_status", Runs::Blocking, [](AppHandle& app, const Args&) -> Result<Json> {
                   // The status tells the page whether a packaged app exists, which steam_add
                   // needs and steam_remove does not.
                   return to_json(steam::steam_status(app.places, platform::app_bundle().has_value()));
               }});
    table.add({"steam_accounts", Runs::Blocking, [](AppHandle& app, const Args&) -> Result<Json> {
                   return steam::to_json(steam::steam_accounts(app.places));
               }});
    // Both take an optional "accounts" list of account ids; without it they act on every account.
    table.add({"steam_add", Runs::Blocking, [](AppHandle& app, const Args& args) -> Result<Json> {
                   const auto chosen = TRY(args.optional_text_list("accounts"));
                   // The package is checked after the accounts are read, so a bad "accounts"
                   // argument is reported before a missing package.
                   const auto package = platform::app_bundle();
                   if (!package)
                       return fail(no_package_text());
                   return to_json(
                       TRY(steam::steam_add(app.places, *package, app_id(),
                                            load_settings_file(app.places.data), chosen)));
               }});
    table.add(
        {"steam_remove", Runs::Blocking, [](AppHandle& app, const Args& args) -> Result<Json> {
             const auto chosen = TRY(args.optional_text_list("accounts"));
             // Removal takes no package, only the app id, so it also runs where adding is refused.
             return TRY(steam::steam_remove(app.places, app_id(), chosen));
         }});
    // Quitting goes to the worker class, while the other Steam commands use the blocking executor.
    table.add({"steam_quit", Runs::Worker, [](AppHandle&, const Args&) -> Result<Json> {
                   TRY(steam::quit());
                   return nullptr;
               }});
}
