#pragma once
// Everything the Saves page shows at once.
#include "app/app_state.hpp"
#include "app/json.hpp"

/// The slots of both sides with icons, RPCS3's users, the backups, the three
/// folders, and whether the game or RPCS3 runs.
Json saves_overview(AppState& state);
