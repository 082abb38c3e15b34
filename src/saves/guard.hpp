#pragma once
// The one way into changing saves: holding the game idle, and never while the
// game starts or runs, so the launcher never copies a save the game may be writing; and
// under a lock file in the data root, so two launchers never change saves at
// the same time either.
#include "app/app_state.hpp"
#include "app/files.hpp"
#include "app/json.hpp"
#include "app/places.hpp"
#include "app/result.hpp"
#include "saves/backups.hpp"
#include "saves/slots.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

inline constexpr std::string_view kGameRunningText =
    "the game is running: close it before changing saves";
inline constexpr std::string_view kSavesBusyText =
    "the saves are busy: another launcher is changing them; try again in a moment";

/// The save guard across processes: an exclusive lock on data root `root` +
/// "saves.lock", waiting a few seconds for another launcher's operation;
/// kSavesBusyText when that one takes longer.
Result<FileLock> lock_saves(const std::filesystem::path& root);

/// The automatic backup before a Play (`backup_before_play`) with the
/// locations and `saveBackupsKeep` of these settings, under `lock_saves`. The
/// game is starting, so nothing else changes saves.
Result<std::optional<BackupMeta>> backup_before_play(const Settings& settings,
                                                    const Places& places, uint64_t now);

/// A save operation, given the current locations and time.
using SaveOperation = std::function<Result<Json>(const Locations& locations, uint64_t now)>;

/// Runs the operation holding the game idle and the saves' own lock from start
/// to end; refuses while the game starts or runs. The locations come from
/// `settings` and `places`.
Result<Json> with_saves(AppState& state, const Settings& settings, const Places& places,
                        const SaveOperation& operation);
