/*
 * Makes, lists, checks, restores and deletes save backups. Each backup is a folder under the
 * backups location holding savedata/<slot> trees, perhaps a trophies tree, and a backup.json
 * record. `backup_with` chooses what to copy and builds it in a hidden staging folder. Files
 * unchanged since an earlier backup of the same side and user share that backup's storage through
 * BackupStore; then everything is flushed and the folder is renamed into place. A restore first
 * checks the chosen parts against the record, takes a "before-restore" backup of what it will
 * replace, and then swaps each folder. `backup_before_play` skips the backup when the live files
 * match the last automatic one, and prunes older automatic backups down to `keep`.
 */
#include "saves/backups.hpp"

#include "app/clock.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/sfo.hpp"
#include "saves/backup_store.hpp"
#include "saves/tree.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMetaFile = "backup.json";

// ASCII letters, digits, '-' and '_' only. With no '.' or '/', an id can't be "..", can't hold a
// path separator, and can't be a hidden staging name.
bool is_id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// An unreadable PARAM.SFO, or one with neither key set, gives an empty label. SUB_TITLE is
// preferred over TITLE.
std::string label_of(const fs::path& slot_folder) {
    const auto values = read_sfo(slot_folder / "PARAM.SFO");
    if (!values)
        return {};
    for (const char* key : {"SUB_TITLE", "TITLE"}) {
        const auto it = values->find(key);
        if (it != values->end() && !it->second.empty())
            return it->second;
    }
    return {};
}

// The first free name of "{stamp}-{side}-{reason}", "-2", "-3", ...
std::string free_id(const fs::path& backups, Side side, std::string_view reason, uint64_t now) {
    const std::string stem =
        compact_stamp(now) + "-" + std::string(side_text(side)) + "-" + std::string(reason);
    std::string id = stem;
    std::error_code ec;
    // `symlink_status` counts any entry, a dangling link included, as taking the name. When the
    // stem is taken, "-2" is tried next, then "-3", and so on.
    for (int n = 2; fs::exists(fs::symlink_status(backups / id, ec)); ++n)
        id = stem + "-" + std::to_string(n);
    return id;
}

struct BackupSource {
    fs::path savedata;
    std::vector<std::string> slots;
    std::optional<fs::path> trophies;
};

// The newest recorded file of each name among the side's earlier backups.
EarlierFiles earlier_files(const Locations& locations, const std::vector<BackupMeta>& listed,
                           Side side, std::string_view user) {
    EarlierFiles earlier;
    for (const auto& meta : listed) {
        // Only backups of the same side and user, and only those whose record lists its files, can
        // lend storage to the new backup.
        if (meta.source == side && meta.user == user && meta.files)
            add_earlier(earlier, locations.backups / meta.id, *meta.files);
    }
    return earlier;
}

Result<void> flush(const fs::path& staging, const BackupStore& store) {
    // The bytes of written and cloned files reach the disk first, then the record, then the folder
    // entries. Hard links need no flush.
    for (const auto& file : store.to_flush())
        TRY(sync_file(file));
    TRY(sync_file(staging / kMetaFile));
    return sync_folders(staging);
}

// Fills the staging folder and moves it to its final name. backup.json is
// written last and everything is flushed before the rename, so a folder under
// a backup's name is always complete.
Result<void> build_backup(const fs::path& staging, const fs::path& final_folder,
                          const BackupSource& source, BackupStore& store, BackupMeta& meta) {
    for (const auto& slot : source.slots) {
        // Each slot is recorded under "savedata/<slot>", the same part names that `parts_of` later
        // asks `verify_stored` to check.
        TRY(store.store(source.savedata / slot, staging / "savedata" / slot, "savedata/" + slot));
        meta.labels.emplace_back(slot, label_of(source.savedata / slot));
    }
    if (source.trophies)
        TRY(store.store(*source.trophies, staging / "trophies", "trophies"));
    // Size and the file list are taken only after every tree is stored, so the record covers all
    // of them.
    meta.size = store.size();
    meta.files = store.files();
    // The replace handler keeps invalid UTF-8, such as a label from a PARAM.SFO, from making dump
    // throw; such bytes are written replaced.
    const std::string text =
        record_json(meta).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    TRY(write_file(staging / kMetaFile, text));
    TRY(flush(staging, store));
    std::error_code ec;
    // The rename is the step that makes the backup visible under its real name. On failure, the
    // caller removes the staging folder.
    fs::rename(staging, final_folder, ec);
    if (ec)
        return fail(file_error(final_folder, ec));
    // The backups folder itself may be new: its own entry must last too, or
    // a power cut could keep a replaced slot and lose the backup of it.
    sync_folder(final_folder.parent_path());
    sync_folder(final_folder.parent_path().parent_path());
    return {};
}

// "{folder}: {error}" for a backup.json that cannot be read or parsed.
Result<BackupMeta> read_meta(const fs::path& folder) {
    const fs::path file = folder / kMetaFile;
    auto json = read_json_file(file, JsonKind::BackupRecord);
    if (!json) {
        // The reader names the file; the backup is named by its folder.
        const std::string prefix = path_text(file) + ": ";
        std::string reason = json.error();
        // For example, "/b/X/backup.json: not JSON" becomes "/b/X: not JSON".
        if (reason.starts_with(prefix))
            reason.erase(0, prefix.size());
        return fail(path_text(folder) + ": " + reason);
    }
    if (!json->is_object())
        return fail(path_text(folder) + ": expected a JSON object");
    BackupMeta meta = backup_meta_from_json(*json);
    // The id comes from the folder name and overrides any "id" in the record, so a copied or
    // renamed folder is addressed by the name it now has.
    meta.id = folder.filename().string();
    return meta;
}

std::vector<FileDigest> sorted(std::vector<FileDigest> list) {
    // Both digests are put in name order before comparing, so the order the folders were walked
    // doesn't matter.
    std::ranges::sort(list, {}, &FileDigest::name);
    return list;
}

void append(std::vector<FileDigest>& list, std::vector<FileDigest> more) {
    std::ranges::move(more, std::back_inserter(list));
}

// The parts of a backup a restore reads: its slots' folders and perhaps the trophies.
std::vector<std::string> parts_of(const std::vector<std::string>& slots, bool trophies) {
    std::vector<std::string> parts;
    for (const auto& slot : slots)
        parts.push_back("savedata/" + slot);
    if (trophies)
        parts.emplace_back("trophies");
    return parts;
}

Result<void> verify(const fs::path& folder, const BackupMeta& meta,
                    const std::vector<std::string>& slots, bool trophies) {
    // A record without a file list has nothing to check against, and the restore goes ahead
    // unchecked.
    if (!meta.files)
        return {};
    if (auto checked = verify_stored(folder, *meta.files, parts_of(slots, trophies)); !checked)
        return fail(meta.id + ": the backup is damaged (" + checked.error() +
                    "); nothing was restored");
    return {};
}

// `digest` of a save folder, taking the hash of a file the record saw and
// nobody touched since from the record.
std::vector<FileDigest> live_digest(const fs::path& folder, const std::string& prefix,
                                    const StoredFiles* known) {
    std::vector<FileDigest> out;
    for (const auto& file : walk(folder)) {
        std::string name = prefix + "/" + file.name;
        if (known) {
            const auto found = known->find(name);
            // The record's hash is reused only when it has a stamp and the file's stamp now equals
            // it. Any other file is hashed, and an unreadable one reads as hash 0.
            if (found != known->end() && found->second.seen &&
                found->second.seen == platform::file_stamp(file.path)) {
                out.push_back({std::move(name), found->second.hash});
                continue;
            }
        }
        out.push_back({std::move(name), hash_file(file.path).value_or(0)});
    }
    return out;
}

Result<void> restore_one(const fs::path& from, const fs::path& to) {
    // The copy fills a staging folder that `replace_dir` puts in place of `to`.
    return replace_dir(to, [&](const fs::path& staging) { return copy_tree(from, staging); });
}

} // namespace

namespace {

// The fields shared by the page view (`to_json`, which adds `damaged`) and the on-disk record
// (`record_json`, which adds `files`).
Json description(const BackupMeta& meta) {
    Json labels = Json::object();
    for (const auto& [slot, label] : meta.labels)
        labels[slot] = label;
    return Json{{"id", meta.id},
                {"created", meta.created},
                {"reason", meta.reason},
                {"source", side_text(meta.source)},
                {"user", meta.user},
                {"slots", meta.slots},
                {"trophies", meta.trophies},
                {"size", meta.size},
                {"labels", labels}};
}

} // namespace

Json to_json(const BackupMeta& meta) {
    Json out = description(meta);
    if (!meta.damaged.empty())
        out["damaged"] = meta.damaged;
    return out;
}

Json record_json(const BackupMeta& meta) {
    Json out = description(meta);
    if (meta.files)
        out["files"] = to_json(*meta.files);
    return out;
}

BackupMeta backup_meta_from_json(const Json& json) {
    BackupMeta meta;
    // Members missing or of the wrong type read as defaults, and so does a document that isn't an
    // object. An unknown "source" reads as Port.
    if (!json.is_object())
        return meta;
    auto text = [&](const char* key) {
        const auto it = json.find(key);
        return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto number = [&](const char* key) {
        const auto it = json.find(key);
        return it != json.end() && it->is_number_unsigned() ? it->get<uint64_t>() : uint64_t{0};
    };
    meta.id = text("id");
    meta.created = number("created");
    meta.reason = text("reason");
    meta.source = side_from_text(text("source")).value_or(Side::Port);
    meta.user = text("user");
    if (const auto it = json.find("slots"); it != json.end() && it->is_array()) {
        for (const auto& slot : *it) {
            // Non-string slots and labels are skipped; the valid entries around them are still
            // read.
            if (slot.is_string())
                meta.slots.push_back(slot.get<std::string>());
        }
    }
    if (const auto it = json.find("trophies"); it != json.end() && it->is_boolean())
        meta.trophies = it->get<bool>();
    meta.size = number("size");
    if (const auto it = json.find("labels"); it != json.end() && it->is_object()) {
        for (const auto& [slot, label] : it->items()) {
            if (label.is_string())
                meta.labels.emplace_back(slot, label.get<std::string>());
        }
    }
    if (const auto it = json.find("files"); it != json.end() && it->is_object())
        meta.files = stored_files_from_json(*it);
    return meta;
}

Json to_json(const Report& report) {
    return Json{{"backup", report.backup ? to_json(*report.backup) : Json()},
                {"slots", report.slots}};
}

// create_backup with the backups already listed, when the caller has them
// (a Play reads every backup's record once); none lists them here.
static Result<std::optional<BackupMeta>>
backup_with(const Locations& locations, const std::vector<BackupMeta>* listed, Side side,
            std::string_view user, const std::optional<std::vector<std::string>>& slots,
            Trophies trophies, std::string_view reason, uint64_t now) {
    // An unknown side or user fails here, before anything is written.
    BackupSource source{TRY(savedata_dir(locations, side, user)), {}, std::nullopt};
    if (slots) {
        // Every requested slot is validated before any is used. A valid name without a folder is
        // then skipped, not an error.
        for (const auto& slot : *slots) {
            if (!valid_slot(slot))
                return fail(not_a_slot(slot));
        }
        for (const auto& slot : *slots) {
            if (is_folder(source.savedata / slot))
                source.slots.push_back(slot);
        }
    } else {
        source.slots = slot_names(source.savedata);
    }
    // Trophies are backed up only for the port side, and only when there is at least one trophy
    // file.
    if (trophies == Trophies::With && side == Side::Port &&
        !walk(locations.port_trophies()).empty())
        source.trophies = locations.port_trophies();
    // With nothing to copy, no folder is made and the result is empty rather than a failure.
    if (source.slots.empty() && !source.trophies)
        return std::nullopt;

    std::error_code ec;
    fs::create_directories(locations.backups, ec);
    if (ec)
        return fail(file_error(locations.backups, ec));
    BackupMeta meta;
    meta.id = free_id(locations.backups, side, reason, now);
    meta.created = now;
    meta.reason = reason;
    meta.source = side;
    // Port backups always record `kPortUser`, whatever user the caller passed.
    meta.user = side == Side::Rpcs3 ? user : kPortUser;
    meta.slots = source.slots;
    meta.trophies = source.trophies.has_value();
    // Hidden names are never listed, so a backup cut short stays invisible.
    const fs::path staging = locations.backups / ("." + meta.id + ".partial");
    // A staging folder left by an interrupted earlier attempt under the same id is cleared first.
    fs::remove_all(staging, ec);
    // The caller's list, when given, spares reading every record again to find earlier files.
    BackupStore store(earlier_files(locations, listed ? *listed : list_backups(locations), side,
                                    meta.user));
    if (auto built = build_backup(staging, locations.backups / meta.id, source, store, meta);
        !built) {
        fs::remove_all(staging, ec);
        return fail(built.error());
    }
    return meta;
}

Result<std::optional<BackupMeta>>
create_backup(const Locations& locations, Side side, std::string_view user,
              const std::optional<std::vector<std::string>>& slots, Trophies trophies,
              std::string_view reason, uint64_t now) {
    return backup_with(locations, nullptr, side, user, slots, trophies, reason, now);
}

void sweep_backup_leftovers(const fs::path& backups) {
    std::error_code ec;
    fs::directory_iterator it(backups, ec);
    // Listing stops at the first error, and removal failures are ignored; the sweep never fails.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The names `create_backup`, `import_zip` and `remove_folder` give them.
        const bool ours =
            name.starts_with('.') && (name.starts_with(".zip-import-") ||
                                      name.ends_with(".partial") || name.ends_with(".deleting"));
        // Only hidden names from those three operations are removed, and only when `is_leftover`
        // confirms the folder is a leftover.
        if (!ours || !is_leftover(it->path(), Leftover::Folder))
            continue;
        std::error_code removed;
        fs::remove_all(it->path(), removed);
    }
}

std::vector<BackupMeta> list_backups(const Locations& locations) {
    std::vector<BackupMeta> backups;
    std::error_code ec;
    fs::directory_iterator it(locations.backups, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Invalid ids, which include every hidden staging or deleting folder, are skipped. So are
        // folders whose record can't be read, without an error.
        if (!valid_backup_id(it->path().filename().string()))
            continue;
        if (auto meta = read_meta(it->path()))
            backups.push_back(std::move(*meta));
    }
    // Newest `created` first, ties by id descending. `backup_before_play` relies on this order to
    // find the last automatic backup and to prune the oldest.
    std::ranges::sort(backups, [](const BackupMeta& a, const BackupMeta& b) {
        return a.created != b.created ? a.created > b.created : a.id > b.id;
    });
    return backups;
}

void note_damage(const Locations& locations, std::vector<BackupMeta>& backups) {
    for (auto& meta : backups) {
        if (meta.files)
            meta.damaged = quick_damage(locations.backups / meta.id, *meta.files);
    }
}

bool valid_backup_id(std::string_view id) {
    return !id.empty() && id.size() <= 128 && !id.starts_with('.') &&
           std::ranges::all_of(id, is_id_char);
}

Result<std::pair<fs::path, BackupMeta>> backup_dir(const fs::path& backups, std::string_view id) {
    // The id is checked before it becomes a path, so the folder is always a single name directly
    // below `backups`.
    if (!valid_backup_id(id))
        return fail(in_quotes(id) + ": not a backup");
    const fs::path folder = backups / id;
    BackupMeta meta = TRY(read_meta(folder));
    for (const auto& slot : meta.slots) {
        // Slots from the record become path parts during a restore, so each one is checked too.
        if (!valid_slot(slot))
            return fail(not_a_slot(slot));
    }
    return std::pair{folder, std::move(meta)};
}

Result<void> delete_backup(const Locations& locations, std::string_view id) {
    const auto [folder, meta] = TRY(backup_dir(locations.backups, id));
    // Out of the listing first: a removal cut short leaves no half backup
    // under a backup's name.
    return remove_folder(folder, ".deleting");
}

Result<Report> restore_backup(const Locations& locations, std::string_view id,
                              const std::optional<std::string>& slot, uint64_t now) {
    const auto [folder, meta] = TRY(backup_dir(locations.backups, id));
    std::vector<std::string> slots = meta.slots;
    bool trophies = false;
    // Restoring a single slot never touches trophies. A full restore includes them only for a port
    // backup that has a trophies folder.
    if (slot) {
        if (std::ranges::find(meta.slots, *slot) == meta.slots.end())
            return fail(*slot + ": not in backup " + meta.id);
        slots = {*slot};
    } else {
        trophies = meta.trophies && meta.source == Side::Port && is_folder(folder / "trophies");
    }
    const fs::path target = TRY(savedata_dir(locations, meta.source, meta.user));
    // An RPCS3 backup restores only into a user folder that still exists; none is created.
    if (meta.source == Side::Rpcs3 && !is_folder(locations.rpcs3_home / meta.user))
        return fail("RPCS3 user " + meta.user + " not found");
    // Verification happens before any change, so a damaged backup fails with everything as it was.
    TRY(verify(folder, meta, slots, trophies));

    Report report;
    // The live copies of exactly what is about to be replaced are saved first. This is empty when
    // none of them exist yet.
    report.backup =
        TRY(create_backup(locations, meta.source, meta.user, slots,
                          trophies ? Trophies::With : Trophies::Without, "before-restore", now));
    // Slots are replaced one at a time. A failure stops at that slot, and the slots before it stay
    // restored.
    for (const auto& name : slots) {
        TRY(restore_one(folder / "savedata" / name, target / name));
        report.slots.push_back(name);
    }
    if (trophies)
        TRY(restore_one(folder / "trophies", locations.port_trophies()));
    return report;
}

Result<BackupMeta> delete_slot(const Locations& locations, Side side, std::string_view user,
                               std::string_view slot, uint64_t now) {
    if (!valid_slot(slot))
        return fail(not_a_slot(slot));
    const fs::path folder = TRY(savedata_dir(locations, side, user)) / slot;
    if (!is_folder(folder))
        return fail(path_text(folder) + ": no save there");
    // The slot is removed only after its backup exists. Without a backup, nothing is deleted.
    auto backup = TRY(create_backup(locations, side, user, std::vector{std::string(slot)},
                                    Trophies::Without, "before-delete", now));
    if (!backup)
        return fail(std::string(slot) + ": nothing to back up");
    TRY(remove_folder(folder, ".deleting"));
    return *backup;
}

Result<std::optional<BackupMeta>> backup_before_play(const Locations& locations, uint32_t keep,
                                                     uint64_t now) {
    // A `keep` of 0 turns automatic backups off entirely: no backup is made and none is pruned.
    if (keep == 0)
        return std::nullopt;
    const auto backups = list_backups(locations);
    // The list is newest first, so this finds the most recent automatic backup.
    const auto last = std::ranges::find(backups, "before-play", &BackupMeta::reason);
    // What the last automatic backup recorded spares reading the files it saw
    // untouched, and reading the backup itself.
    const StoredFiles* known = nullptr;
    // That backup's record stands in for the files only when a quick check finds none of its files
    // damaged.
    if (last != backups.end() && last->files &&
        quick_damage(locations.backups / last->id, *last->files).empty())
        known = &*last->files;

    std::vector<FileDigest> current;
    for (const auto& slot : slot_names(locations.port_savedata()))
        append(current, live_digest(locations.port_savedata() / slot, "savedata/" + slot, known));
    append(current, live_digest(locations.port_trophies(), "trophies", known));
    current = sorted(std::move(current));

    if (last != backups.end()) {
        std::vector<FileDigest> previous;
        // Without a trusted record, the last backup's own files are hashed for the comparison.
        if (known) {
            for (const auto& [name, file] : *known)
                previous.push_back({name, file.hash});
        } else {
            const fs::path folder = locations.backups / last->id;
            previous = digest(folder / "savedata", "savedata");
            append(previous, digest(folder / "trophies", "trophies"));
        }
        // When the live files match the last automatic backup, name for name and hash for hash,
        // nothing is made and no pruning happens.
        if (sorted(std::move(previous)) == current)
            return std::nullopt;
    }

    auto made = TRY(backup_with(locations, &backups, Side::Port, kPortUser, std::nullopt,
                                Trophies::With, "before-play", now));
    // The backup just made is the newest whatever the others' records say (a
    // clock that was wrong once, a copied folder), so it is the first kept and
    // never removed by its own retention pass.
    uint32_t kept = made ? 1 : 0;
    // For example, with keep 3 and a new backup made, that backup counts as 1. The next two newest
    // "before-play" backups are kept, and every older one is deleted. A failed delete stops the
    // pass with an error, although the new backup stays.
    for (const auto& meta : list_backups(locations)) {
        if (meta.reason != "before-play" || (made && meta.id == made->id))
            continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        TRY(delete_backup(locations, meta.id));
    }
    return made;
}
