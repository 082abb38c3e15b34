#pragma once
// The composed icon where it is used: the launcher's own icon and the game
// window's.
#include "app/app.hpp"
#include "settings/extra_env.hpp"
#include "settings/settings.hpp"

#include <filesystem>
#include <optional>
#include <string>

/// "path@modification time in nanoseconds" of the icon, "" without one.
std::string icon_key(const std::optional<std::filesystem::path>& icon);

/// Whether the game window's icon may be composed now, or only found.
enum class IconWork {
    Compose,   ///< compose it when its source changed (a start)
    KnownOnly, ///< the icon made earlier, if any (a preview answers at once)
};

/// Replaces the value "game" of PS3_WINDOW_ICON with the composed icon's path
/// when there is one; the icon lives in the data root `data`.
void game_window_icon(const Settings& settings, EnvPairs& env, IconWork work,
                      const std::filesystem::path& data);

/// On a thread of its own: composes the icon for these settings and, when
/// it differs from the one shown, shows it as the application's icon.
/// The error text when no thread could be started for it.
Result<void> sync_app_icon(const AppPtr& app, Settings settings);
