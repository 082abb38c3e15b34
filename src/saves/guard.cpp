#include "saves/guard.hpp"

#include "app/clock.hpp"
#include "platform/process.hpp"
#include "settings/settings_file.hpp"

bool game_process_running() {
    return platform::process_running("Vesperun1Recomp");
}

Result<Json> with_saves(AppState& state, const SaveOperation& operation) {
    // Held to the end: a Play waits for the operation, and two operations
    // never overlap.
    auto game = state.game_pid.lock();
    if (game->has_value() || game_process_running())
        return fail(std::string(kGameRunningText));
    const Locations locations = TRY(save_locations(load_settings_file()));
    return operation(locations, now_secs());
}
