/*
 * Writes port slots to a zip whose first entry is a JSON manifest, and imports slots from any zip
 * by finding folders that have a valid slot name. Import opens the archive within
 * `kSaveArchiveLimits` and groups its entries by slot, dropping any slot that has no top-level
 * PARAM.SFO. It then unpacks into a hidden staging folder under the backups folder, backs up the
 * port slots it will replace, and installs each one with `install_port_slot` inside `replace_dir`.
 * The staging folder is removed afterwards on every path. Export checks the named slots (or takes
 * every slot) and streams their files from disk into `zipfile::write`.
 */
#include "saves/transfer_zip.hpp"

#include "app/files.hpp"
#include "app/json.hpp"
#include "app/text.hpp"
#include "formats/pfd.hpp"
#include "formats/zipfile.hpp"
#include "saves/transfer_rpcs3.hpp"
#include "saves/tree.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Empty pieces are dropped, so "/a//b/" gives ["a", "b"]. A slash at position 0 only removes
// itself.
std::vector<std::string> split_name(std::string_view name) {
    std::vector<std::string> pieces;
    while (!name.empty()) {
        const size_t slash = name.find('/');
        if (slash != 0)
            pieces.emplace_back(name.substr(0, slash));
        name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
    }
    return pieces;
}

// Callers pass non-empty pieces. This leaves out the metadata that macOS archivers add.
bool ignored_by_name(const std::vector<std::string>& pieces) {
    return pieces.front() == "__MACOSX" || pieces.back() == ".DS_Store" ||
           pieces.back().starts_with("._");
}

/// One file of an imported slot: its path inside the slot, piece by piece,
/// and its place in the archive.
struct SlotFile {
    std::vector<std::string> pieces;
    size_t index = 0;
};

using SlotFiles = std::map<std::string, std::vector<SlotFile>>;

// Saves are found by folder name wherever they sit in the archive. Only the
// pieces after the slot name are used, and each must be a plain name, so no
// entry can reach outside its slot.
SlotFiles group_by_slot(const std::vector<zipfile::Archive::File>& files) {
    // The first piece that is a valid slot name marks the slot, and the rest becomes the path
    // inside it: "saves/SLOT/sub/F" gives slot SLOT with pieces ["sub", "F"]. A bare folder entry
    // such as "SLOT/" has nothing after the slot and is skipped. The same slot name found at two
    // places in the archive merges into one group.
    SlotFiles slots;
    for (size_t index = 0; index < files.size(); ++index) {
        auto pieces = split_name(files[index].name);
        if (pieces.empty() || ignored_by_name(pieces))
            continue;
        const auto slot = std::ranges::find_if(pieces, valid_slot);
        if (slot == pieces.end() || slot + 1 == pieces.end())
            continue;
        std::vector<std::string> inside(slot + 1, pieces.end());
        if (!std::ranges::all_of(inside, safe_component))
            continue;
        slots[*slot].push_back({std::move(inside), index});
    }
    // A PARAM.SFO only counts directly inside the slot; one in a subfolder does not keep the slot.
    std::erase_if(slots, [](const auto& slot) {
        return std::ranges::none_of(slot.second, [](const SlotFile& file) {
            return file.pieces.size() == 1 && file.pieces[0] == "PARAM.SFO";
        });
    });
    return slots;
}

// Where each file of the archive goes in the staging folder; files outside
// every slot go nowhere.
std::vector<std::optional<fs::path>> staging_paths(const fs::path& staging, const SlotFiles& slots,
                                                   size_t count) {
    // Indexed by archive position, with nothing set for entries outside every slot. When two
    // entries map to the same path, `unpack` writes them in index order, so the later one is left.
    std::vector<std::optional<fs::path>> paths(count);
    for (const auto& [slot, files] : slots) {
        for (const auto& file : files) {
            fs::path path = staging / slot;
            for (const auto& piece : file.pieces)
                path /= piece;
            paths[file.index] = std::move(path);
        }
    }
    return paths;
}

// Takes the files out one at a time through one reused buffer. Every file is
// checked, also those that are not imported, so a damaged archive is refused
// as a whole before anything is installed.
Result<void> unpack(const zipfile::Archive& archive, const fs::path& staging,
                    const SlotFiles& slots) {
    const auto& files = archive.files();
    const auto paths = staging_paths(staging, slots, files.size());
    zipfile::ExtractBuffer buffer;
    for (size_t i = 0; i < files.size(); ++i) {
        // The first entry that fails to extract refuses the whole import.
        const std::string_view data = TRY(archive.extract(i, buffer));
        if (!paths[i])
            continue;
        const fs::path& path = *paths[i];
        std::error_code ec;
        // Parent folders are made for each file, because an archive need not list its folders as
        // entries.
        fs::create_directories(path.parent_path(), ec);
        if (ec)
            return fail(file_error(path.parent_path(), ec));
        TRY(write_file(path, data));
        // Takes the archive entry's time; `set_mtime` leaves the file's own time when that is 0.
        set_mtime(path, files[i].mtime);
    }
    return {};
}

// Installs slot by slot. Each slot's previous protected-file list is read before `replace_dir`
// swaps it away. A failure stops the loop, and slots installed before it stay installed.
Result<void> install_all(const Locations& locations, const fs::path& staging,
                         const std::vector<std::string>& names) {
    for (const auto& slot : names) {
        const fs::path destination = locations.port_savedata() / slot;
        const auto previous = previous_port_pfd(destination);
        TRY(replace_dir(destination, [&](const fs::path& incoming) {
            return install_port_slot(staging / slot, incoming, previous);
        }));
    }
    return {};
}

std::string manifest(const std::vector<std::string>& slots, uint64_t now) {
    const Json json{{"format", 1}, {"game", "Vesperun"}, {"created", now}, {"slots", slots}};
    // `error_handler_t::replace` makes the dump replace invalid UTF-8 instead of throwing.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace

// "Saves.ZIP" stays as it is, "saves" becomes "saves.zip" and "saves.tar" becomes "saves.tar.zip".
// Only ASCII letters are lowered for the comparison.
Result<fs::path> zip_destination(std::string_view chosen) {
    const std::string_view trimmed = trim(chosen);
    if (trimmed.empty())
        return fail("no file chosen");
    fs::path path{std::string(trimmed)};
    std::string extension = path.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (extension != ".zip")
        path += ".zip";
    return path;
}

// Every named slot is checked before anything is written, so one bad name fails the whole export.
// Named slots keep the caller's order. An empty list, named or found, gives "no save to export".
Result<size_t> export_zip(const Locations& locations,
                          const std::optional<std::vector<std::string>>& slots,
                          const fs::path& destination, uint64_t now) {
    const fs::path savedata = locations.port_savedata();
    std::vector<std::string> names;
    if (slots) {
        for (const auto& slot : *slots) {
            if (!valid_slot(slot))
                return fail(not_a_slot(slot));
            if (!is_folder(savedata / slot))
                return fail(slot + ": no save there");
        }
        names = *slots;
    } else {
        names = slot_names(savedata);
    }
    if (names.empty())
        return fail("no save to export");

    // The manifest is held in memory with the export time as its time, while slot files are read
    // from disk through `source`.
    std::vector<zipfile::Entry> entries{{std::string(kZipManifest), manifest(names, now), now}};
    for (const auto& slot : names) {
        for (const auto& file : walk(savedata / slot)) {
            // Read while the others are packed. The importer refuses larger
            // files, so an export never makes one.
            entries.push_back({.name = slot + "/" + file.name,
                               .mtime = mtime(file.path),
                               .source = file.path,
                               .source_limit = zipfile::kSaveArchiveLimits.max_file_size});
        }
    }
    TRY(zipfile::write(destination, entries));
    // Counts the slot names, not the files.
    return names.size();
}

// Slot names come out of the map in byte order. The archive is unpacked before the backup is made,
// so a damaged archive is refused before any backup or install.
Result<Report> import_zip(const Locations& locations, const fs::path& path, uint64_t now) {
    const auto archive = TRY(zipfile::Archive::open(path, zipfile::kSaveArchiveLimits));
    const SlotFiles slots = group_by_slot(archive.files());
    if (slots.empty())
        return fail(path_text(path) + ": no Vesperun save in this file");
    std::vector<std::string> names;
    for (const auto& [slot, files] : slots)
        names.push_back(slot);

    // The time and process id make the name unlikely to meet another import's. Any leftover with
    // the same name is cleared first.
    const fs::path staging = locations.backups / (".zip-import-" + std::to_string(now) + "-" +
                                                  std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(staging, ec);
    // Run as a lambda so that the staging folder is removed after it on every return path, success
    // or failure.
    auto installed = [&]() -> Result<Report> {
        TRY(unpack(archive, staging, slots));
        Report report{.backup = TRY(create_backup(locations, Side::Port, kPortUser, names,
                                                  Trophies::Without, "before-zip-import", now)),
                      .slots = names};
        TRY(install_all(locations, staging, names));
        return report;
    }();
    fs::remove_all(staging, ec);
    return installed;
}
