#pragma once
#include "app/app_state.hpp"
#include "app/json.hpp"
#include "app/places.hpp"
#include "settings/settings.hpp"

/// What the Home page shows: the install, its pictures, the last save, what runs.
Json get_status(AppState& state, const Settings& settings, const Places& places);
/// {"gameDir": RPCS3's copy of the game or null}.
Json detect_rpcs3();
