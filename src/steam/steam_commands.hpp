#pragma once
// What the page's four Steam commands do: count, add to and remove from every
// account on this machine, and ask the Steam client to quit. Steam rewrites
// its lists when it closes, so the lists are changed only while it is closed.
#include "app/json.hpp"
#include "app/places.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"
#include "steam/shortcuts.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace steam {

/// The refusal the page recognises and answers with its own text.
inline constexpr std::string_view kSteamRunning = "steam-running";

struct SteamStatus {
    bool available = false; ///< the launcher runs from its package
    bool installed = false; ///< at least one account was found
    bool running = false;   ///< the Steam client runs
    uint64_t users = 0;
    uint64_t added = 0; ///< accounts whose list holds the game
};
Json to_json(const SteamStatus& status);

struct SteamAdded {
    uint64_t users = 0;
    bool art = false; ///< artwork was drawn and placed
};
Json to_json(const SteamAdded& added);

/// What the shortcut starts: this host's Steam program in data root/steam.
Target steam_target(const std::filesystem::path& data_root);
/// Whether the Steam client runs.
bool running();
/// Asks the Steam client to quit.
Result<void> quit();

SteamStatus steam_status(const Places& places, bool available);
/// Writes the Steam program for the launcher packaged at `package`, draws the
/// artwork from the settings and adds the game to every account.
Result<SteamAdded> steam_add(const Places& places, const std::filesystem::path& package,
                             std::string_view launcher_id, const Settings& settings);
/// Takes the game out of every account and deletes our Steam program; gives
/// the number of accounts whose list changed.
Result<uint64_t> steam_remove(const Places& places, std::string_view launcher_id);

} // namespace steam
