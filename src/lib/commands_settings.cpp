// Commands of the settings record.
#include "app/clock.hpp"
#include "desktop/app_icon.hpp"
#include "lib/command_table.hpp"
#include "settings/settings.hpp"
#include "settings/settings_file.hpp"

#include <iostream>

void add_settings_commands(CommandTable& table) {
    table.add({"get_settings", Runs::Ordered, [](AppHandle& app, const Args&) -> Result<Json> {
                   return settings_to_json(load_settings_file(app.places.data));
               }});
    // What a fresh settings file holds; the page's Restore defaults starts from it.
    table.add({"default_settings", Runs::Ordered, [](AppHandle&, const Args&) -> Result<Json> {
                   return settings_to_json(default_settings());
               }});
    table.add({"save_settings", Runs::Ordered, [](AppHandle& app, const Args& args) -> Result<Json> {
                   const auto settings = TRY(args.record("settings", settings_from_json));
                   const auto kept = TRY(save_settings_file(settings, app.places.data, now_secs()));
                   if (kept)
                       tell_kept_aside(app, settings_path(app.places.data), *kept);
                   // gameIcon may have changed. The settings are saved whatever
                   // becomes of the icon, so the answer says so.
                   if (auto synced = sync_app_icon(app.shared_from_this(), settings); !synced)
                       std::cerr << "[launcher] app icon: " << synced.error() << "\n";
                   return nullptr;
               }});
}
