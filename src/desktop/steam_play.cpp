/*
 * Writes, recognises and deletes the program a Steam shortcut runs. On macOS that is the Steam
 * kind of the Play bundle. On other hosts it is a shell script that execs the packaged launcher
 * with --play --exit-with-game and carries a marker comment naming the launcher. Writing refuses a
 * name held by something not ours, while deleting leaves such a file alone and still succeeds.
 */
#include "desktop/steam_play.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/package.hpp"
#include "desktop/play_bundle.hpp"
#include "platform/system.hpp"

namespace fs = std::filesystem;

namespace {

// Our script is a few short lines; anything larger is not ours.
constexpr uint64_t kSmallFile = 64 * 1024;

std::string marker(std::string_view launcher_id) {
    // The trailing newline ends the marker's line, and steam_script_is_ours also requires a
    // newline before it.
    return "# Vesperun-Id: " + std::string(launcher_id) + ".steam\n";
}

bool on_macos() {
    return platform::host_os() == "macos";
}

Result<void> remove_path(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec)
        return fail(file_error(path, ec));
    return {};
}

bool exists_here(const fs::path& path) {
    std::error_code ec;
    // A link counts even when its target is missing. The error code is not checked because a
    // failed status reads as not existing.
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

std::string steam_script(const fs::path& program, std::string_view launcher_id) {
    return "#!/bin/sh\n"
           "# Made by the Vesperun recomp launcher (Home > Status > Add to Steam).\n"
           "# Steam runs this: it starts the launcher, which starts the game with your\n"
           "# saved settings and closes when the game ends; Steam sees the game running\n"
           "# as long as it is.\n" +
           marker(launcher_id) + "exec " + sh_quote(path_text(program)) +
           " --play --exit-with-game\n";
}

bool steam_script_is_ours(const fs::path& script, std::string_view launcher_id) {
    const auto text = read_file(script, kSmallFile, Links::Refuse);
    // Requiring a newline before the marker means it only counts at the start of a line, not
    // inside another line of text.
    return text && text->find("\n" + marker(launcher_id)) != std::string::npos;
}

Result<fs::path> write_steam_script(const fs::path& folder, const fs::path& program,
                                    std::string_view launcher_id) {
    const fs::path script = folder / kSteamScriptName;
    // Checked before the folder is created, so a refusal leaves the file system untouched.
    if (exists_here(script) && !steam_script_is_ours(script, launcher_id))
        return fail(path_text(script) + ": something else already has that name");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(file_error(folder, ec));
    TRY(write_file_atomic(script, fs::path(script.string() + ".tmp"),
                          steam_script(program, launcher_id)));
    // Made executable so Steam can start the script directly.
    fs::permissions(script, fs::perms(0755), ec);
    if (ec)
        return fail(file_error(script, ec));
    return script;
}

fs::path steam_play_executable(const fs::path& folder) {
    // Must agree with write_steam_play: on macOS Steam runs the bundle's run script, the file that
    // write_kind writes.
    if (on_macos())
        return folder / kPlayBundleName / "Contents/MacOS/play";
    return folder / kSteamScriptName;
}

Result<void> write_steam_play(const fs::path& folder, const fs::path& package,
                              std::string_view launcher_id) {
    if (on_macos()) {
        TRY(write_kind(folder, launcher_id, bundle_icns(package), ShortcutKind::Steam));
        return {};
    }
    // The script execs the program inside the package, as found by platform::package_program.
    TRY(write_steam_script(folder, platform::package_program(package), launcher_id));
    return {};
}

Result<void> delete_steam_play(const fs::path& folder, std::string_view launcher_id) {
    if (on_macos()) {
        const fs::path bundle = folder / kPlayBundleName;
        // A bundle that is not ours, or no bundle at all, counts as success with nothing removed.
        if (is_ours(bundle, launcher_id, ShortcutKind::Steam))
            return remove_path(bundle);
        return {};
    }
    const fs::path script = folder / kSteamScriptName;
    if (steam_script_is_ours(script, launcher_id))
        return remove_path(script);
    return {};
}
