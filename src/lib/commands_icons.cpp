// Commands of the game's icon and the Play shortcut.
#include "desktop/finder_icon.hpp"
#include "desktop/play_entry.hpp"
#include "lib/command_table.hpp"
#include "settings/settings_file.hpp"

// Both handlers load the settings file afresh on every call, so the shortcut and the icon follow
// what was last saved rather than any unsaved page edits.
void add_icons_commands(CommandTable& table) {
    table.add(
        {"create_play_shortcut", Runs::Worker, [](AppHandle& app, const Args&) -> Result<Json> {
             return TRY(create_play_shortcut(app, load_settings_file(app.places.data)));
         }});
    table.add({"finder_icon", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
                   // A missing "set" argument fails the call before the settings are read or any
                   // icon is touched.
                   const bool set = TRY(args.boolean("set"));
                   return TRY(finder_icon(app, load_settings_file(app.places.data), set));
               }});
}
