#pragma once
// What a backup records of its files: each one's content hash and size, and
// the stamp of the save file it was read from. The next backup tells an
// untouched file by that stamp without reading it, a restore checks the
// backup against the hashes before it puts anything back.
#include "app/json.hpp"
#include "app/result.hpp"
#include "platform/file_share.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct StoredFile {
    uint64_t hash = 0; ///< FNV-1a 64 of the bytes
    uint64_t size = 0;
    /// The save file's stamp when it was read, when it did not change meanwhile.
    std::optional<platform::FileStamp> seen;
};

/// A backup's files by relative name ("savedata/SLOT/FILE", "trophies/FILE").
using StoredFiles = std::map<std::string, StoredFile>;

Json to_json(const StoredFiles& files);
/// Entries whose name could point outside the backup, or whose hash or size
/// is not one, are left out (and so count as not recorded).
StoredFiles stored_files_from_json(const Json& json);

/// A file of an earlier backup and what that backup recorded of it.
struct EarlierFile {
    std::filesystem::path path;
    StoredFile file;
};
/// The files a new backup may share, by relative name, newest backup first.
using EarlierFiles = std::map<std::string, std::vector<EarlierFile>>;
/// Adds the backup's recorded files after those of newer backups.
void add_earlier(EarlierFiles& earlier, const std::filesystem::path& folder,
                 const StoredFiles& files);

/// The first recorded file that the backup no longer holds as it recorded it,
/// told by the files' presence and sizes alone (cheap enough for every
/// listing); empty when nothing is seen amiss.
std::string quick_damage(const std::filesystem::path& folder, const StoredFiles& files);
/// Reads every file of the backup below the given parts ("savedata/SLOT",
/// "trophies") and compares it with the record; a file missing, changed or
/// not recorded gives "{name} …" naming the first.
Result<void> verify_stored(const std::filesystem::path& folder, const StoredFiles& files,
                           const std::vector<std::string>& parts);
