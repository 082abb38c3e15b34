#pragma once
#include "app/app_state.hpp"
#include "app/json.hpp"

/// What the Home page shows: the install, its pictures, the last save, what runs.
Json get_status(AppState& state);
/// {"gameDir": RPCS3's copy of the game or null}.
Json detect_rpcs3();
