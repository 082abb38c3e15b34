// Commands of the installed port and the game session.
#include "desktop/app_icon.hpp"
#include "lib/command_table.hpp"
#include "session/game_session.hpp"
#include "session/launch_env.hpp"
#include "session/status.hpp"
#include "settings/settings_file.hpp"

void add_session_commands(CommandTable& table) {
    // The status is built before the icon sync so the settings can then be moved into the sync; a
    // failed sync fails the whole call even though the status was built.
    table.add({"get_status", Runs::Worker, [](AppHandle& app, const Args&) -> Result<Json> {
                   Settings settings = load_settings_file(app.places.data);
                   Json status = get_status(app.state, settings, app.places);
                   // shared_from_this needs the app to be owned by a shared_ptr, as it is when
                   // commands run through the dispatcher.
                   TRY(sync_app_icon(app.shared_from_this(), std::move(settings)));
                   return status;
               }});
    table.add({"detect_rpcs3", Runs::Ordered,
               [](AppHandle&, const Args&) -> Result<Json> { return detect_rpcs3(); }});
    table.add({"launch_preview", Runs::Ordered, [](AppHandle& app, const Args& args) -> Result<Json> {
                   // The preview uses the settings the page sends rather than the saved file, so
                   // unsaved edits can be tried out.
                   const auto settings = TRY(args.record("settings", settings_from_json));
                   return TRY(launch_preview(settings, app.places.data));
               }});
    table.add({"play", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
                   const bool debug = TRY(args.boolean("diagnostic"));
                   // "diagnostic" true picks PlayMode::Debug and false picks PlayMode::Normal; a
                   // missing value fails the call.
                   const PlayMode mode = debug ? PlayMode::Debug : PlayMode::Normal;
                   return to_json(TRY(play(app, load_settings_file(app.places.data), mode)));
               }});
    table.add({"stop_game", Runs::Ordered, [](AppHandle& app, const Args&) -> Result<Json> {
                   stop_game(app.state);
                   return nullptr;
               }});
    table.add({"read_game_log", Runs::Ordered, [](AppHandle& app, const Args& args) -> Result<Json> {
                   // "maxBytes" is optional; when absent, nullopt is passed on to read_game_log.
                   const auto max_bytes = TRY(args.optional_number("maxBytes"));
                   return to_json(TRY(read_game_log(app.state, app.places.data, max_bytes)));
               }});
    table.add({"log_paths", Runs::Ordered,
               [](AppHandle& app, const Args&) -> Result<Json> {
                   return log_paths(app.state, load_settings_file(app.places.data), app.places.data);
               }});
}
