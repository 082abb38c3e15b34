#include "saves/guard.hpp"

#include "app/clock.hpp"
#include "platform/processes.hpp"
#include "settings/settings_file.hpp"

Result<Json> with_saves(AppState& state, const SaveOperation& operation) {
    // Held to the end: a Play waits for the operation, and two operations
    // never overlap.
    auto game = state.game_pid.lock();
    if (game->has_value() || platform::game_process_running())
        return fail(std::string(kGameRunningText));
    const Locations locations = save_locations(load_settings_file());
    return operation(locations, now_secs());
}
