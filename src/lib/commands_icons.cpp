// Commands of the game's icon and the Play shortcut.
#include "icons/finder_icon.hpp"
#include "icons/play_entry.hpp"
#include "lib/command_table.hpp"

void add_icons_commands(CommandTable& table) {
    table.add({"create_play_shortcut", Runs::Worker, [](AppHandle&, const Args&) -> Result<Json> {
                   return TRY(create_play_shortcut());
               }});
    table.add({"finder_icon", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
                   return TRY(finder_icon(app, TRY(args.boolean("set"))));
               }});
}
