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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace steam {

/// The refusal the page recognises and answers with its own text.
inline constexpr std::string_view kSteamRunning = "steam-running";

/// One account as the page lists it.
struct SteamAccount {
    std::string id;
    std::string name;   ///< the name Steam shows for it; empty when unknown
    bool added = false; ///< its list holds the game
};
struct SteamStatus {
    bool available = false; ///< the launcher runs from its package
    bool installed = false; ///< at least one account was found
    bool running = false;   ///< the Steam client runs
    uint64_t users = 0;
    uint64_t added = 0; ///< accounts whose list holds the game
};
Json to_json(const SteamStatus& status);

/// An artwork file left in place because it is the player's own.
struct KeptArt {
    std::string account;
    std::string file;
};
struct SteamAdded {
    uint64_t users = 0;
    bool art = false; ///< artwork was drawn and placed
    std::vector<KeptArt> kept; ///< in the answer only when there are some
};
Json to_json(const SteamAdded& added);

/// What the shortcut starts: this host's Steam program in data root/steam.
Target steam_target(const std::filesystem::path& data_root);
/// Whether the Steam client runs.
bool running();
/// Asks the Steam client to quit.
Result<void> quit();

/// The accounts a command acts on, by id; none means every account.
using Chosen = std::optional<std::vector<std::string>>;

SteamStatus steam_status(const Places& places, bool available);
/// Every account with the name Steam shows for it and whether it holds the game.
std::vector<SteamAccount> steam_accounts(const Places& places);
Json to_json(const std::vector<SteamAccount>& accounts);
/// Writes the Steam program for the launcher packaged at `package`, draws the
/// artwork from the settings and adds the game to the chosen accounts.
Result<SteamAdded> steam_add(const Places& places, const std::filesystem::path& package,
                             std::string_view launcher_id, const Settings& settings,
                             const Chosen& chosen = std::nullopt);
/// Takes the game out of the chosen accounts, and deletes our Steam program
/// once no account holds the game; gives the number of accounts whose list
/// changed.
Result<uint64_t> steam_remove(const Places& places, std::string_view launcher_id,
                              const Chosen& chosen = std::nullopt);

} // namespace steam
