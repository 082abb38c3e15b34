#pragma once
// Backups of save slots in the launcher's save-backups folder: made on
// request, before every Play and before anything replaces or deletes a save;
// listed, restored and deleted.
#include "app/json.hpp"
#include "app/result.hpp"
#include "saves/slots.hpp"
#include "saves/stored_files.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// A backup's description, kept as backup.json in its folder.
struct BackupMeta {
    std::string id; ///< the folder's name, whatever the file says
    uint64_t created = 0;
    std::string reason; ///< "manual", "before-play", "before-restore", ...
    Side source = Side::Port;
    std::string user;
    std::vector<std::string> slots; ///< in the order they were copied
    bool trophies = false;
    uint64_t size = 0; ///< bytes of the copied files
    /// Each slot's label: its SUB_TITLE, else its TITLE, else empty.
    std::vector<std::pair<std::string, std::string>> labels;
    /// Each stored file's hash and size; none for a backup made before
    /// backups recorded them, which is then taken as it is.
    std::optional<StoredFiles> files;
    /// The file that shows the backup damaged, when a look at it finds one
    /// missing or at another size; never stored.
    std::string damaged;
};

/// The description the page sees: without the file record, with "damaged"
/// when there is something to say.
Json to_json(const BackupMeta& meta);
/// backup.json: the description with the file record.
Json record_json(const BackupMeta& meta);
/// Every member optional: missing or mistyped ones take their defaults.
BackupMeta backup_meta_from_json(const Json& json);

/// What a restore or a transfer did: the safety backup made first (none when
/// there was nothing to back up) and the slots written.
struct Report {
    std::optional<BackupMeta> backup;
    std::vector<std::string> slots;
};

Json to_json(const Report& report);

enum class Trophies { Without, With };

/// Copies the slots (all of the side's when none are named; names that do not
/// exist are passed over) and, for the port, its trophies, into a new backup.
/// Gives none when there is nothing to copy. The backup appears complete or
/// not at all. A file equal to its namesake in an earlier backup of the same
/// side and user is stored once for both.
Result<std::optional<BackupMeta>>
create_backup(const Locations& locations, Side side, std::string_view user,
              const std::optional<std::vector<std::string>>& slots, Trophies trophies,
              std::string_view reason, uint64_t now);
/// Removes the hidden working folders that operations cut short left in the
/// backups folder (a backup being made, a zip being imported, a backup being
/// deleted), once untouched for `kLeftoverAge`. Callers hold the saves lock,
/// so no other operation is using them.
void sweep_backup_leftovers(const std::filesystem::path& backups);
/// The readable backups, newest first.
std::vector<BackupMeta> list_backups(const Locations& locations);
/// Notes in each backup whether its recorded files are all there at their
/// sizes (a look at each, no reading).
void note_damage(const Locations& locations, std::vector<BackupMeta>& backups);
/// Whether the text may name a backup folder.
bool valid_backup_id(std::string_view id);
/// The backup's folder and description, or why it is not a backup.
Result<std::pair<std::filesystem::path, BackupMeta>>
backup_dir(const std::filesystem::path& backups, std::string_view id);
Result<void> delete_backup(const Locations& locations, std::string_view id);
/// Puts the backup's slots (or the one named) back in place, after a safety
/// backup of what they replace. A backup whose files are not what it recorded
/// is refused before anything changes.
Result<Report> restore_backup(const Locations& locations, std::string_view id,
                              const std::optional<std::string>& slot, uint64_t now);
/// Deletes a slot after backing it up; gives that backup.
Result<BackupMeta> delete_slot(const Locations& locations, Side side, std::string_view user,
                               std::string_view slot, uint64_t now);
/// The automatic backup before a Play: made only when the port's saves
/// changed since the last one; keeps the newest `keep` automatic backups.
/// keep = 0 turns it off.
Result<std::optional<BackupMeta>> backup_before_play(const Locations& locations, uint32_t keep,
                                                     uint64_t now);
