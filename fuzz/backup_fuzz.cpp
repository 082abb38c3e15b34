// A backup's backup.json through the launcher's reader: every member optional,
// and a record read once reads back the same after it is written.
#include "app/json.hpp"
#include "saves/backups.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = parse_json(text, JsonKind::BackupRecord);
    if (!json)
        return 0;
    const Json once = to_json(backup_meta_from_json(*json));
    const auto written = parse_json(once.dump(2, ' ', false, Json::error_handler_t::replace),
                                    JsonKind::BackupRecord);
    if (!written || to_json(backup_meta_from_json(*written)) != once)
        std::abort();
    return 0;
}
