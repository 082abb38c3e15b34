#pragma once
// The pictures of the user's copy of the game.
#include "settings/settings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// The copy's icon (ICON0.PNG), background (PIC1.PNG) and transparent
/// overlay (PIC0.PNG), the last two whether or not they exist, as texts; all
/// empty when no game folder has an icon.
struct CopyArt {
    std::string icon;
    std::string background;
    std::string overlay;
};

/// Looks through the game paths in order for the first game folder with an
/// ICON0.PNG, in the folder itself or in its PS3_GAME.
CopyArt copy_art(const std::vector<std::string>& game_paths);

/// The icon picture to compose from: the installed port's, else the copy's;
/// only files that exist.
std::optional<std::filesystem::path> icon_source(const Settings& settings);
