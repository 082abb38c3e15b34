// Commands of the game content options: the input map, texture packs,
// trophies, languages, screens and audio outputs, and the shader cache.
#include "app/text.hpp"
#include "content/input_map_file.hpp"
#include "content/languages.hpp"
#include "content/mods.hpp"
#include "content/shader_cache.hpp"
#include "content/trophies.hpp"
#include "lib/command_table.hpp"
#include "platform/folders.hpp"
#include "platform/outputs.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

namespace {

Result<Json> list_mods(AppHandle&, const Args&) {
    const auto dir = platform::data_root() / "mods";
    return mods::to_json(mods::ModsInfo{path_text(dir), mods::list(dir)});
}

Result<Json> list_trophies(AppHandle&, const Args&) {
    const Settings settings = load_settings_file();
    const InstallInfo install = TRY(resolve_install(settings.installDir));
    // Without a game data root there are no unlock times, only the trophies.
    const auto root = gamedata_root(settings);
    const auto gamedata = root ? std::optional(*root) : std::nullopt;
    return trophies::to_json(TRY(trophies::list(install.vfs, gamedata, settings.gameLang)));
}

} // namespace

void add_content_commands(CommandTable& table) {
    // One small file; on the main thread, so saves land in the order the page sent them.
    table.add({"get_input_map", Runs::Ordered, [](AppHandle&, const Args&) -> Result<Json> {
                   return input_map::to_json(input_map::get_input_map(platform::data_root()));
               }});
    table.add({"save_input_map", Runs::Ordered, [](AppHandle&, const Args& args) -> Result<Json> {
                   const auto bindings =
                       TRY(args.record("bindings", input_map::bindings_from_json));
                   return TRY(input_map::save_input_map(platform::data_root(), bindings));
               }});
    // The walks of outside folders run on the worker pool, never on the main thread.
    table.add({"list_mods", Runs::Worker, list_mods});
    table.add({"list_trophies", Runs::Worker, list_trophies});
    table.add({"game_languages", Runs::Worker,
               [](AppHandle&, const Args&) -> Result<Json> { return to_json(game_languages()); }});
    table.add({"list_outputs", Runs::Blocking, [](AppHandle&, const Args&) -> Result<Json> {
                   return platform::to_json(platform::list_outputs_host());
               }});
    table.add({"shader_cache_info", Runs::Worker, [](AppHandle&, const Args&) -> Result<Json> {
                   return to_json(shader_cache_info_now());
               }});
    table.add({"shader_cache_clear", Runs::Worker, [](AppHandle& app, const Args&) -> Result<Json> {
                   return to_json(TRY(shader_cache_clear(app.state)));
               }});
}
