#pragma once
// The shared state of a windowed launcher: one lock per member. The game's
// life is an object of its own; saves have their own lock, taken after any
// hold on that life, so a save operation never makes the window wait.
#include "app/game_life.hpp"
#include "app/guarded.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

struct AppState {
    Guarded<std::optional<int32_t>> rebuild_pid;
    GameLife game;
    /// One save operation at a time in this launcher (another launcher is
    /// kept out by the lock file in the data root).
    std::mutex saves;
    Guarded<std::optional<int32_t>> setup_pid;
    Guarded<bool> play_request;
    Guarded<bool> exit_with_game;
    Guarded<bool> updating;
    /// Asks the running update's download to stop (cancel_update).
    std::atomic<bool> update_cancel{false};
    Guarded<std::optional<std::string>> updated_to;
    /// The package an update was installed into; the restart starts its program.
    Guarded<std::optional<std::filesystem::path>> updated_package;
    /// What the application icon shows now ("path@nanoseconds", "" for the default).
    Guarded<std::string> app_icon_key;
};
