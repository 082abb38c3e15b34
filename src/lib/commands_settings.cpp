// Commands of the settings record.
#include "icons/app_icon.hpp"
#include "lib/command_table.hpp"
#include "settings/settings.hpp"
#include "settings/settings_file.hpp"

void add_settings_commands(CommandTable& table) {
    table.add({"get_settings", Runs::Main, [](AppHandle&, const Args&) -> Result<Json> {
                   return settings_to_json(load_settings_file());
               }});
    // What a fresh settings file holds; the page's Restore defaults starts from it.
    table.add({"default_settings", Runs::Main, [](AppHandle&, const Args&) -> Result<Json> {
                   return settings_to_json(default_settings());
               }});
    table.add({"save_settings", Runs::Main, [](AppHandle& app, const Args& args) -> Result<Json> {
                   const auto settings = TRY(args.record("settings", settings_from_json));
                   TRY(write_settings_file(settings));
                   // gameIcon may have changed.
                   sync_app_icon(app.shared_from_this());
                   return nullptr;
               }});
}
