/*
 * Finds the picture the application icon is composed from. copy_art walks the game paths in order,
 * resolves each existing folder to its game folder and stops at the first one holding an
 * ICON0.PNG. icon_source prefers the installed port's icon and falls back to that copy's icon, and
 * it checks that each candidate exists.
 */
#include "desktop/art.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "settings/locations.hpp"

namespace fs = std::filesystem;

namespace {

// The folder of the game that holds its ICON0.PNG, if any.
std::optional<fs::path> icon_folder(const fs::path& game_dir) {
    // The folder itself is tried before PS3_GAME, so an ICON0.PNG at the top level wins when both
    // have one.
    for (const fs::path& folder : {game_dir, game_dir / "PS3_GAME"}) {
        if (is_file(folder / "ICON0.PNG"))
            return folder;
    }
    return std::nullopt;
}

} // namespace

CopyArt copy_art(const std::vector<std::string>& game_paths) {
    for (const std::string& entry : game_paths) {
        // Entries are trimmed first, so a blank or whitespace-only entry becomes an empty path and
        // is skipped.
        const fs::path path(std::string(trim(entry)));
        if (path.empty() || !is_folder(path))
            continue;
        const auto game_dir = resolve_game_dir(path);
        if (!game_dir)
            continue;
        if (const auto folder = icon_folder(*game_dir))
            return {path_text(*folder / "ICON0.PNG"), path_text(*folder / "PIC1.PNG"),
                    path_text(*folder / "PIC0.PNG")};
    }
    return {};
}

std::optional<fs::path> icon_source(const Settings& settings) {
    if (const auto install = resolve_install(fs::path(settings.installDir))) {
        if (!install->icon.empty() && is_file(install->icon))
            return fs::path(install->icon);
    }
    const CopyArt art = copy_art(settings.gamePaths);
    if (!art.icon.empty() && is_file(art.icon))
        return fs::path(art.icon);
    return std::nullopt;
}
