#pragma once
// Everything the Saves page shows at once.
#include "app/app_state.hpp"
#include "app/json.hpp"
#include "saves/backups.hpp"
#include "saves/slots.hpp"

#include <string>
#include <vector>

struct SavesOverview {
    std::vector<Slot> port;  ///< with icons
    std::vector<Slot> rpcs3; ///< every user's, in `rpcs3_users` order
    std::vector<std::string> rpcs3Users;
    std::vector<BackupMeta> backups; ///< newest first
    std::string portDir;
    std::string rpcs3Dir;
    std::string backupsDir;
    bool gameRunning = false;
    bool rpcs3Running = false;
};

Json to_json(const SavesOverview& overview);

/// The slots of both sides, RPCS3's users, the backups, the three folders,
/// and whether the game or RPCS3 runs. Only looks at the game's life.
SavesOverview saves_overview(AppState& state, const Settings& settings, const Places& places);
