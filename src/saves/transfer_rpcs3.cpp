/*
 * Converts slots between the port's layout and an RPCS3 user's layout. Each direction first checks
 * the names and the source, then backs up the side about to be overwritten, then rebuilds the
 * destination through `replace_dir`, so the slot is swapped in only once it is fully written. Game
 * files are copied unchanged, except the top-level PARAM.SFO and PARAM.PFD, which are rebuilt.
 * Export composes an RPCS3 PARAM.SFO and keeps RPCS3's existing PARAM.PFD. Import goes through
 * `install_port_slot`, which writes the port's SFO form and a protected-file list; the zip import
 * uses it too.
 */
#include "saves/transfer_rpcs3.hpp"

#include "app/byte_reader.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/pfd.hpp"
#include "formats/psf.hpp"
#include "formats/sfo.hpp"
#include "saves/tree.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Any failure to read becomes "nothing", so callers treat an unreadable file like an absent one.
std::optional<std::string> read_optional(const fs::path& path, uint64_t max_bytes) {
    auto bytes = read_file(path, max_bytes);
    return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
}

// Names come from `walk`, so they are sorted and nested files appear as "dir/file".
std::vector<std::string> relative_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& file : walk(folder))
        names.push_back(std::move(file.name));
    return names;
}

// A source slot must at least hold its PARAM.SFO.
Result<fs::path> source_slot(const fs::path& folder) {
    if (!is_file(folder / "PARAM.SFO"))
        return fail(path_text(folder) + ": no save there");
    return folder;
}

// Writes the converted PARAM.SFO; gives the protected files it names (none
// when the source names none itself).
Result<std::optional<std::vector<std::string>>> install_sfo(const fs::path& source,
                                                            const fs::path& destination) {
    const auto bytes = read_file(source, kMaxSfoBytes);
    // An unreadable source leaves the destination without a PARAM.SFO and gives no list.
    if (!bytes)
        return std::nullopt;
    const auto entries = psf_parse(byte_span(*bytes));
    if (!entries) {
        // Already the port's text form, as in an exported zip.
        TRY(::copy_file(source, destination));
        return std::nullopt;
    }
    // A binary PSF is converted to the port's text form. The source's modification time is carried
    // over by hand here, because only the copy branch gets it from `copy_file`.
    TRY(write_file(destination, port_sfo_text(sfo_values(byte_span(*bytes)))));
    set_mtime(destination, mtime(source));
    return starred_files(*entries);
}

} // namespace

Result<Report> export_to_rpcs3(const Locations& locations, std::string_view slot,
                               std::string_view user, uint64_t now) {
    if (!valid_slot(slot))
        return fail(not_a_slot(slot));
    // Checked before anything is backed up or changed, so a slot without a PARAM.SFO fails with
    // nothing touched.
    const fs::path source = TRY(source_slot(locations.port_savedata() / slot));
    if (!valid_rpcs3_user(user))
        return fail(in_quotes(user) + ": not an RPCS3 user folder");
    // Export does not create RPCS3 users: the user folder must already exist.
    if (!is_folder(locations.rpcs3_home / user))
        return fail("RPCS3 user " + std::string(user) + " not found");
    const fs::path destination = locations.rpcs3_savedata(user) / slot;

    // If the backup fails, `TRY` returns before the destination is touched.
    Report report{
        .backup = TRY(create_backup(locations, Side::Rpcs3, user, std::vector{std::string(slot)},
                                    Trophies::Without, "before-export", now)),
        .slots = {std::string(slot)}};
    // RPCS3's own files are read before the slot is replaced: its PARAM.SFO is
    // kept and updated, its PARAM.PFD kept as it is.
    const auto template_sfo = read_optional(destination / "PARAM.SFO", kMaxSfoBytes);
    const auto rpcs3_pfd = read_optional(destination / "PARAM.PFD", kMaxPfdBytes);

    TRY(replace_dir(destination, [&](const fs::path& staging) -> Result<void> {
        // Only the top-level PARAM.SFO and PARAM.PFD are skipped, because `copy_tree_at` passes
        // the skip list to the first level alone.
        TRY(copy_tree(source, staging, {"PARAM.SFO", "PARAM.PFD"}));
        // An unreadable source PARAM.SFO reaches `compose_rpcs3_sfo` as empty bytes.
        const std::string source_sfo =
            read_optional(source / "PARAM.SFO", kMaxSfoBytes).value_or("");
        const auto source_pfd_bytes = read_optional(source / "PARAM.PFD", kMaxPfdBytes);
        const auto source_pfd =
            source_pfd_bytes ? text_pfd(byte_span(*source_pfd_bytes)) : std::nullopt;
        // Listed after the copy and before PARAM.SFO is written, so the list holds exactly the
        // game files in the staging folder.
        const auto files = relative_names(staging);
        const auto template_span = template_sfo ? std::optional(byte_span(*template_sfo))
                                                : std::optional<std::span<const uint8_t>>();
        const std::string sfo =
            TRY(compose_rpcs3_sfo(byte_span(source_sfo), source_pfd, template_span, files, slot));
        TRY(write_file(staging / "PARAM.SFO", sfo));
        set_mtime(staging / "PARAM.SFO", mtime(source / "PARAM.SFO"));
        // When RPCS3 had no PARAM.PFD for this slot, none is written.
        if (rpcs3_pfd)
            TRY(write_file(staging / "PARAM.PFD", *rpcs3_pfd));
        return {};
    }));
    return report;
}

Result<Report> import_from_rpcs3(const Locations& locations, std::string_view user,
                                 std::string_view slot, uint64_t now) {
    if (!valid_slot(slot))
        return fail(not_a_slot(slot));
    if (!valid_rpcs3_user(user))
        return fail(in_quotes(user) + ": not an RPCS3 user folder");
    // Unlike export, no separate check is made for the user folder; a missing user shows up as "no
    // save there" from `source_slot`.
    const fs::path source = TRY(source_slot(locations.rpcs3_savedata(user) / slot));
    const fs::path destination = locations.port_savedata() / slot;

    Report report{.backup = TRY(create_backup(locations, Side::Port, kPortUser,
                                              std::vector{std::string(slot)}, Trophies::Without,
                                              "before-import", now)),
                  .slots = {std::string(slot)}};
    // Read before `replace_dir`, because the old slot folder is swapped out by it.
    const auto previous = previous_port_pfd(destination);
    TRY(replace_dir(destination, [&](const fs::path& staging) {
        return install_port_slot(source, staging, previous);
    }));
    return report;
}

Result<void> install_port_slot(const fs::path& source, const fs::path& destination,
                               const std::optional<std::vector<std::string>>& previous) {
    TRY(copy_tree(source, destination, {"PARAM.SFO", "PARAM.PFD"}));
    // Listed before `install_sfo` writes PARAM.SFO, so the list holds only the copied game files,
    // and the last fallback protects each of them.
    const auto files = relative_names(destination);
    const auto starred = TRY(install_sfo(source / "PARAM.SFO", destination / "PARAM.SFO"));

    std::optional<std::vector<std::string>> listed;
    if (const auto bytes = read_optional(source / "PARAM.PFD", kMaxPfdBytes))
        listed = text_pfd(byte_span(*bytes));
    // Whoever names the protected files first wins: RPCS3's `*` entries, a
    // port list in the source, the list the slot had before, else every file.
    const std::vector<std::string> candidates = starred    ? *starred
                                                : listed   ? *listed
                                                : previous ? *previous
                                                           : files;
    // Only names that were actually copied are kept. If the chosen list names "A" and "B" but only
    // "A" was copied, PARAM.PFD lists just "A". When nothing is kept, no PARAM.PFD is written.
    std::vector<std::string> kept;
    for (const auto& name : candidates) {
        if (std::ranges::find(files, name) != files.end())
            kept.push_back(name);
    }
    if (!kept.empty())
        TRY(write_file(destination / "PARAM.PFD", pfd_text(kept)));
    return {};
}
