#pragma once
// The release check: local facts always, the release manifest when asked.
#include "app/app_state.hpp"
#include "settings/settings.hpp"
#include "update/update_info.hpp"

/// Whether to read the release manifest.
enum class Online { No, Yes };

/// Compares the installed game's build with the carried sources and, when
/// `online` (and updates are built in), the published release with this
/// launcher. Never fails: problems land in `checkError` or leave fields null.
UpdateInfo check_updates(AppState& state, const Settings& settings, Online online);
