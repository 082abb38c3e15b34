#pragma once
// Where the installed port, the game data and RPCS3 live, and how the
// installed port is described.
#include "app/json.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// RPCS3's folder on this host.
std::filesystem::path rpcs3_dir();
/// A folder named in the game's environment, as the game finds it: the game
/// runs in the port folder, so a relative name lies below that folder. An
/// error when the name is relative and no port is installed.
Result<std::filesystem::path> game_path(const std::filesystem::path& name,
                                        const Settings& settings);
/// The game data root: `PS3_GAMEDATA_ROOT` from the extra environment lines
/// (the first one; through `game_path`) when it is not empty, else data root
/// `data` + "gamedata", as the game decides it.
Result<std::filesystem::path> gamedata_root(const Settings& settings,
                                            const std::filesystem::path& data);

/// The installed port, from install.json or worked out from a development tree.
struct InstallInfo {
    std::string layout; ///< "install" or "dev"
    std::string title;
    std::string appVer;
    std::string portDir;
    std::string runSh;
    std::string executable;
    std::string vfs;
    std::string devFlash;
    std::string icon;
    std::string background;
    std::string builtAt;
    std::string portCommit;
    std::string toolkitCommit;
};

Json to_json(const InstallInfo& info);
/// The install record of install.json's parsed text; missing or mistyped
/// members are empty.
Result<InstallInfo> install_from_json(const Json& json);

/// Describes the port installed in `dir`, or says why there is none.
Result<InstallInfo> resolve_install(const std::filesystem::path& dir);
/// The folder below `folder` that holds the game's PARAM.SFO, if any.
std::optional<std::filesystem::path> resolve_game_dir(const std::filesystem::path& folder);
/// RPCS3's installed copy of the game, when it has one.
std::optional<std::filesystem::path> detect_rpcs3_game();
