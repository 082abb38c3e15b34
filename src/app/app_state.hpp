#pragma once
// The shared state of a windowed launcher: one lock per member. Where two locks
// are nested, game_pid is taken first.
#include "app/guarded.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

/// The debug report of the last game started in debug mode.
struct ReportSession {
    std::filesystem::path folder;
    bool live = false; ///< true while that game runs
};

struct AppState {
    Guarded<std::optional<int32_t>> rebuild_pid;
    Guarded<std::optional<int32_t>> game_pid;
    Guarded<std::optional<int32_t>> setup_pid;
    Guarded<std::optional<ReportSession>> report_session;
    Guarded<std::optional<std::filesystem::path>> game_log;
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
