#pragma once
// The one way into changing saves: under the game lock, and never while the
// game runs, so the launcher never copies a save the game may be writing.
#include "app/app_state.hpp"
#include "app/json.hpp"
#include "app/result.hpp"
#include "saves/slots.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

inline constexpr std::string_view kGameRunningText =
    "the game is running: close it before changing saves";

/// A save operation, given the current locations and time.
using SaveOperation = std::function<Result<Json>(const Locations& locations, uint64_t now)>;

/// Runs the operation holding the game lock from start to end; refuses while
/// the game runs. The locations come from the settings file as it is now.
Result<Json> with_saves(AppState& state, const SaveOperation& operation);
