#include "saves/guard.hpp"

#include "app/clock.hpp"
#include "app/text.hpp"
#include "platform/processes.hpp"

namespace {

// Long enough for another launcher's backup or restore of a few saves.
constexpr std::chrono::seconds kSavesWait{5};

} // namespace

Result<FileLock> lock_saves(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec)
        return fail(file_error(root, ec));
    auto lock = TRY(FileLock::take(root / "saves.lock", kSavesWait));
    if (!lock)
        return fail(std::string(kSavesBusyText));
    return std::move(*lock);
}

Result<Json> with_saves(AppState& state, const Settings& settings, const Places& places,
                        const SaveOperation& operation) {
    // Held to the end: a Play waits for the operation, and two operations
    // never overlap, in this launcher or another. The hold keeps the game
    // from starting without making anyone who only looks at it wait.
    const auto idle = state.game.hold_idle();
    if (!idle || platform::game_process_running())
        return fail(std::string(kGameRunningText));
    std::lock_guard one_at_a_time(state.saves);
    const FileLock saves = TRY(lock_saves(places.data));
    const Locations locations = TRY(save_locations(settings, places));
    sweep_backup_leftovers(locations.backups);
    return operation(locations, now_secs());
}

Result<std::optional<BackupMeta>> backup_before_play(const Settings& settings,
                                                    const Places& places, uint64_t now) {
    const FileLock saves = TRY(lock_saves(places.data));
    const Locations locations = TRY(save_locations(settings, places));
    sweep_backup_leftovers(locations.backups);
    return backup_before_play(locations, settings.saveBackupsKeep, now);
}
