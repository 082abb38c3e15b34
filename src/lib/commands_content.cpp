// Commands of the game content options: the input map, texture packs,
// trophies, languages, screens and audio outputs, and the shader cache.
#include "app/clock.hpp"
#include "app/text.hpp"
#include "content/input_map_file.hpp"
#include "content/languages.hpp"
#include "content/mods.hpp"
#include "content/shader_cache.hpp"
#include "content/trophies.hpp"
#include "lib/command_table.hpp"
#include "platform/outputs.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

namespace {

Result<Json> list_mods(AppHandle& app, const Args&) {
    const auto dir = app.places.data / "mods";
    return mods::to_json(mods::ModsInfo{path_text(dir), mods::list(dir)});
}

Result<Json> list_trophies(AppHandle& app, const Args&) {
    const Settings settings = load_settings_file(app.places.data);
    const InstallInfo install = TRY(resolve_install(settings.installDir));
    // Without a game data root there are no unlock times, only the trophies.
    const auto root = gamedata_root(settings, app.places.data);
    const auto gamedata = root ? std::optional(*root) : std::nullopt;
    return trophies::to_json(TRY(trophies::list(install.vfs, gamedata, settings.gameLang)));
}

} // namespace

void add_content_commands(CommandTable& table) {
    // One small file; ordered, so saves land in the order the page sent them.
    table.add({"get_input_map", Runs::Ordered, [](AppHandle& app, const Args&) -> Result<Json> {
                   return input_map_file::to_json(input_map_file::get_input_map(app.places.data));
               }});
    table.add({"save_input_map", Runs::Ordered, [](AppHandle& app, const Args& args) -> Result<Json> {
                   const auto bindings =
                       TRY(args.record("bindings", input_map_file::bindings_from_json));
                   const auto saved =
                       TRY(input_map_file::save_input_map(app.places.data, bindings, now_secs()));
                   if (saved.kept)
                       tell_kept_aside(app, input_map_file::file_in(app.places.data), *saved.kept);
                   return saved.path;
               }});
    // The walks of outside folders run on the worker pool.
    table.add({"list_mods", Runs::Worker, list_mods});
    table.add({"list_trophies", Runs::Worker, list_trophies});
    table.add({"game_languages", Runs::Worker,
               [](AppHandle& app, const Args&) -> Result<Json> {
                   return to_json(game_languages(load_settings_file(app.places.data)));
               }});
    table.add({"list_outputs", Runs::Blocking, [](AppHandle&, const Args&) -> Result<Json> {
                   return platform::to_json(platform::list_outputs_host());
               }});
    table.add({"shader_cache_info", Runs::Worker, [](AppHandle& app, const Args&) -> Result<Json> {
                   return to_json(
                       shader_cache_info_now(load_settings_file(app.places.data), app.places));
               }});
    table.add({"shader_cache_clear", Runs::Worker, [](AppHandle& app, const Args&) -> Result<Json> {
                   return to_json(TRY(shader_cache_clear(
                       app.state, load_settings_file(app.places.data), app.places)));
               }});
}
