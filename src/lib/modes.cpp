/*
 * Runs the prepare, play and status modes, and holds the start-up steps of the window. Prepare
 * hands the --game value and strictly loaded settings to the headless preparation. Play checks and
 * remembers a --game copy, refuses when the game already runs, prepares the launch and replaces
 * this process with the game. Status prints the status JSON from a fresh state. For a window,
 * accept_game_arg gives the StartRequest that setup_step needs; setup_step syncs the app icon,
 * records the Play request, then removes what an update left behind.
 */
#include "lib/launcher.hpp"

#include "app/app.hpp"
#include "app/clock.hpp"
#include "app/text.hpp"
#include "desktop/app_icon.hpp"
#include "platform/package.hpp"
#include "platform/folders.hpp"
#include "platform/processes.hpp"
#include "prepare/copy_check.hpp"
#include "prepare/headless.hpp"
#include "session/launch.hpp"
#include "session/status.hpp"
#include "settings/places.hpp"
#include "settings/settings_file.hpp"
#include "update/package_swap.hpp"

#include <iostream>

namespace fs = std::filesystem;

namespace {

// Exit codes shared with the headless preparation.
const int kExitCopyRefused = exit_code(PrepareFailure::WrongCopy);
// These codes come from PrepareFailure, so a script sees the same number whether the preparation
// or --play refused.
const int kExitAlreadyRunning = exit_code(PrepareFailure::Busy);
const int kExitNotInstalled = exit_code(PrepareFailure::NotBuilt);
const int kExitFailed = exit_code(PrepareFailure::LauncherProblem);

// Writes a tagged line to standard error and passes the code through; the calls with code 0 are
// notices that do not end the run.
int play_says(std::string_view message, int code) {
    std::cerr << "[launcher] --play: " << message << "\n";
    return code;
}

} // namespace

int run_prepare_mode(const std::vector<std::string>&, const Mode& mode) {
    const Places places = host_places();
    return prepare_main(mode.game, load_settings_strict(places.data), places);
}

// The launcher becomes the game: same process id, the game's exit status.
int run_play_mode(const std::vector<std::string>&, const Mode& mode) {
    const Places places = host_places();
    // The copy is checked and remembered before the running check, so a refused copy exits with
    // kExitCopyRefused even while the game runs.
    if (mode.game) {
        auto copy = check_copy(fs::path(*mode.game));
        if (!copy)
            return play_says(copy.error(), kExitCopyRefused);
        if (auto remembered = remember_copy(copy->dir, places.data); !remembered)
            return play_says(remembered.error(), kExitFailed);
    }
    if (platform::game_running())
        return play_says("the game is already running", kExitAlreadyRunning);
    auto launch = prepare_launch(load_settings_file(places.data), places, PlayMode::Normal,
                                 now_secs());
    if (!launch)
        return play_says(launch.error().text, launch.error().kind == LaunchProblem::NotInstalled
                                                  ? kExitNotInstalled
                                                  : kExitFailed);
    // A failed save backup is reported but does not stop the launch.
    if (launch->backupError)
        play_says("the save backup failed: " + *launch->backupError, 0);
    play_says("starting the game, log " + path_text(launch->log), 0);
    // The next line reads replaced.error() with no check, so any return from exec is treated as a
    // failure.
    auto replaced = platform::exec(launch->game.command);
    return play_says(launch->install.runSh + ": " + replaced.error(), kExitFailed);
}

StartRequest accept_game_arg(const Mode& mode) {
    if (!mode.game)
        return {};
    auto copy = check_copy(fs::path(*mode.game));
    // A refused copy becomes a failed remember result, so both failures share one message and one
    // outcome.
    Result<void> remembered = copy ? remember_copy(copy->dir, host_places().data) : Result<void>(fail(copy.error()));
    if (!remembered) {
        std::cerr << "[launcher] --game " << *mode.game << ": " << remembered.error()
                  << " (--play is not started)\n";
        return {.play_allowed = false};
    }
    // copy holds a value here, because remembered only succeeds when the copy was accepted.
    std::cerr << "[launcher] --game: the copy is " << path_text(copy->dir) << "\n";
    return {};
}

int run_status_mode() {
    // A fresh, empty AppState, since no window or session exists in this mode.
    AppState state;
    const Places places = host_places();
    std::cout << get_status(state, load_settings_file(places.data), places).dump() << "\n";
    return 0;
}

void record_start_request(AppState& state, const std::vector<std::string>& args,
                          const StartRequest& start) {
    const bool play = has_flag(args, "--play");
    // A refused --game blocks the Play request but not the exit flag: --play --exit-with-game with
    // a refused copy sets play_request false and exit_with_game true.
    state.play_request.set(start.play_allowed && play);
    state.exit_with_game.set(play && has_flag(args, "--exit-with-game"));
}

void setup_step(const AppPtr& app, const std::vector<std::string>& args,
                const StartRequest& start) {
    // A failed icon sync is only logged, so the request is still recorded.
    if (auto synced = sync_app_icon(app, load_settings_file(app->places.data)); !synced)
        std::cerr << "[launcher] app icon: " << synced.error() << "\n";
    record_start_request(app->state, args, start);
    // This program has started once: the package an update replaced goes.
    if (const auto package = platform::app_bundle())
        remove_update_leftovers(*package);
}
