#include "saves/overview.hpp"

#include "app/text.hpp"
#include "platform/process.hpp"
#include "saves/backups.hpp"
#include "saves/guard.hpp"
#include "settings/settings_file.hpp"

namespace {

Json slot_list(const std::vector<Slot>& slots) {
    Json list = Json::array();
    for (const auto& slot : slots)
        list.push_back(to_json(slot));
    return list;
}

} // namespace

Json saves_overview(AppState& state) {
    const Locations locations = save_locations(load_settings_file());
    Json backups = Json::array();
    for (const auto& meta : list_backups(locations))
        backups.push_back(to_json(meta));
    const bool recorded = state.game_pid.get().has_value();
    const bool game_running = recorded || game_process_running();
    const bool rpcs3_running =
        platform::process_running("rpcs3") || platform::process_running("RPCS3");
    return Json{{"port", slot_list(list_slots(locations, Side::Port, Icons::With))},
                {"rpcs3", slot_list(list_slots(locations, Side::Rpcs3, Icons::With))},
                {"rpcs3Users", rpcs3_users(locations)},
                {"backups", backups},
                {"portDir", path_text(locations.port_savedata())},
                {"rpcs3Dir", path_text(locations.rpcs3_home)},
                {"backupsDir", path_text(locations.backups)},
                {"gameRunning", game_running},
                {"rpcs3Running", rpcs3_running}};
}
