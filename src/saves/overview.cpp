#include "saves/overview.hpp"

#include "app/text.hpp"
#include "platform/processes.hpp"
#include "saves/backups.hpp"
#include "saves/guard.hpp"

namespace {

template <class T> Json list(const std::vector<T>& items) {
    Json out = Json::array();
    for (const auto& item : items)
        out.push_back(to_json(item));
    return out;
}

// The backups as the save manager shows them: a damaged one says so.
std::vector<BackupMeta> listed_backups(const Locations& locations) {
    auto backups = list_backups(locations);
    note_damage(locations, backups);
    return backups;
}

} // namespace

Json to_json(const SavesOverview& o) {
    return Json{{"port", list(o.port)},          {"rpcs3", list(o.rpcs3)},
                {"rpcs3Users", o.rpcs3Users},    {"backups", list(o.backups)},
                {"portDir", o.portDir},          {"rpcs3Dir", o.rpcs3Dir},
                {"backupsDir", o.backupsDir},    {"gameRunning", o.gameRunning},
                {"rpcs3Running", o.rpcs3Running}};
}

SavesOverview saves_overview(AppState& state, const Settings& settings, const Places& places) {
    const auto found = save_locations(settings, places);
    // Without a port folder for a relative game data root the port has no
    // saves to show; RPCS3's and the backups still do.
    const Locations locations = found.value_or(locations_without_port(places));
    const bool recorded = state.game.busy();
    const auto running = platform::game_and_rpcs3_running();
    return {
        .port = found ? list_slots(locations, Side::Port, Icons::With) : std::vector<Slot>{},
        .rpcs3 = list_slots(locations, Side::Rpcs3, Icons::With),
        .rpcs3Users = rpcs3_users(locations),
        .backups = listed_backups(locations),
        .portDir = found ? path_text(locations.port_savedata()) : std::string(),
        .rpcs3Dir = path_text(locations.rpcs3_home),
        .backupsDir = path_text(locations.backups),
        .gameRunning = recorded || running.game_process,
        .rpcs3Running = running.rpcs3,
    };
}
