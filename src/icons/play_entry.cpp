/*
 * Makes the "Play" shortcut: on macOS a shortcut written into the home Desktop folder, on any
 * other host a desktop entry written into the platform desktop folder. Every entry this file
 * writes ends with a marker line holding the launcher id, and a later write replaces an existing
 * file of that name only when it carries that marker, so files made by others are left alone.
 */
#include "icons/play_entry.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "icons/bundle.hpp"
#include "icons/cache.hpp"
#include "icons/play_bundle.hpp"
#include "platform/executable.hpp"
#include "platform/folders.hpp"
#include "platform/system.hpp"
#include "settings/settings_file.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoPackage =
    "the launcher is not running from an .app (development build)";

// Our entries are a few short lines; anything larger is not ours.
constexpr uint64_t kSmallFile = 64 * 1024;

// For id "abc" this gives "X-Vesperun-Id=abc.play" plus a newline.
std::string marker(std::string_view launcher_id) {
    return "X-Vesperun-Id=" + std::string(launcher_id) + ".play\n";
}

bool entry_is_ours(const fs::path& entry, std::string_view launcher_id) {
    const auto text = read_file(entry, kSmallFile);
    // Searching with the leading newline means the marker must start a line; a file read_file does
    // not return counts as not ours.
    return text && text->find("\n" + marker(launcher_id)) != std::string::npos;
}

Result<std::string> create_on_linux(const fs::path& program) {
    const auto icon = composed_icon(load_settings_file());
    const fs::path entry = TRY(write_play_entry(platform::desktop_dir(), program, app_id(), icon));
    return path_text(entry);
}

Result<std::string> create_on_macos(const fs::path& bundle) {
    const fs::path written = TRY(write_kind(platform::home_dir() / "Desktop", app_id(),
                                            bundle_icns(bundle), ShortcutKind::Play));
    return path_text(written);
}

} // namespace

std::string play_entry(const fs::path& program, std::string_view launcher_id,
                       const std::optional<fs::path>& icon) {
    // The program path is quoted for Exec so spaces in it survive, and --play makes the launcher
    // start the game.
    std::string out = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Play Vesperun\n"
                      "Comment=Starts the game with your saved settings\n"
                      "Exec=" +
                      exec_quote(path_text(program)) + " --play\n";
    if (icon)
        out += "Icon=" + path_text(*icon) + "\n";
    // The marker goes last, right after the newline that ends Terminal=false, which is where
    // entry_is_ours looks for it.
    return out + "Terminal=false\n" + marker(launcher_id);
}

Result<fs::path> write_play_entry(const fs::path& folder, const fs::path& program,
                                  std::string_view launcher_id,
                                  const std::optional<fs::path>& icon) {
    const fs::path entry = folder / kPlayEntryName;
    std::error_code ec;
    // symlink_status checks the name itself, so even a dangling link is found; it cannot be read,
    // so it is refused.
    if (fs::exists(fs::symlink_status(entry, ec)) && !entry_is_ours(entry, launcher_id))
        return fail(path_text(entry) + ": something else already has that name");
    fs::create_directories(folder, ec);
    if (ec)
        return fail(path_text(folder) + ": " + ec.message());
    // The text goes through a .tmp sibling, so a failed write never leaves a half-written entry
    // under the real name.
    TRY(write_file_atomic(entry, fs::path(entry.string() + ".tmp"),
                          play_entry(program, launcher_id, icon)));
    // The mode is set after the entry is in place; failing here fails the call even though the
    // file was already written.
    fs::permissions(entry, fs::perms(0755), ec);
    if (ec)
        return fail(path_text(entry) + ": " + ec.message());
    return entry;
}

Result<std::string> create_play_shortcut() {
    const auto bundle = app_bundle();
    const auto program = platform::executable_path();
    // Both are needed on every host, though macOS uses only the bundle and Linux only the program.
    if (!bundle || !program)
        return fail(std::string(kNoPackage));
    // Any host name but "macos" takes the Linux route.
    if (platform::host_os() == "macos")
        return create_on_macos(*bundle);
    return create_on_linux(*program);
}
