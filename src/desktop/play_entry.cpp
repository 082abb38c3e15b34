/*
 * Makes the Play shortcut on the desktop. On macOS it writes the Play kind of the bundle with the
 * launcher's .icns, then gives the bundle the composed game icon on the main thread. On other
 * hosts it writes a desktop entry that runs the launcher's executable with --play, with Icon
 * pointing at the composed icon when there is one. A marker line holding the launcher's id lets a
 * later run replace its own entry and refuse anyone else's.
 */
#include "desktop/play_entry.hpp"

#include "app/build_info.hpp"
#include "app/desktop_entry.hpp"
#include "app/main_thread.hpp"
#include "app/text.hpp"
#include "platform/package.hpp"
#include "desktop/cache.hpp"
#include "desktop/play_bundle.hpp"
#include "platform/executable.hpp"
#include "platform/finder_icon.hpp"
#include "platform/folders.hpp"
#include "platform/system.hpp"

#include <iostream>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoPackage =
    "the launcher is not running from an .app (development build)";

std::string marker(std::string_view launcher_id) {
    // The same launcher_id + ".play" form as the macOS bundle identifier, kept in an X- extension
    // key that desktop environments ignore.
    return "X-Vesperun-Id=" + std::string(launcher_id) + ".play";
}

Result<std::string> create_on_linux(const AppHandle& app, const Settings& settings,
                                    const fs::path& program) {
    const auto icon = composed_icon(settings, app.places.data);
    // composed_icon may compose the icon first, on this thread, when its source changed.
    const fs::path entry = TRY(write_play_entry(app.places.desktop, program, app_id(), icon));
    return path_text(entry);
}

// The new application wears the game's icon; without it the shortcut still works.
void give_game_icon(AppHandle& app, const Settings& settings, const fs::path& written) {
    // Every failure here only logs: the bundle already written stays, and the command still
    // reports success.
    const auto icon = composed_icon(settings, app.places.data);
    if (!icon)
        return;
    const auto set = wait_on_main_thread<void>(
        app.lifecycle, [&] { return platform::set_finder_icon(written, icon); });
    if (!set)
        std::cerr << "[launcher] Play shortcut icon: " << set.error() << "\n";
}

Result<std::string> create_on_macos(AppHandle& app, const Settings& settings,
                                    const fs::path& bundle) {
    const fs::path written =
        TRY(write_kind(app.places.desktop, app_id(), bundle_icns(bundle), ShortcutKind::Play));
    give_game_icon(app, settings, written);
    return path_text(written);
}

} // namespace

std::string play_entry(const fs::path& program, std::string_view launcher_id,
                       const std::optional<fs::path>& icon) {
    std::string out = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Play Vesperun\n"
                      "Comment=Starts the game with your saved settings\n"
                      "Exec=" +
                      exec_quote(path_text(program)) + " --play\n";
    if (icon)
        out += "Icon=" + desktop_string(path_text(*icon)) + "\n";
    return out + "Terminal=false\n" + marker(launcher_id) + "\n";
}

Result<fs::path> write_play_entry(const fs::path& folder, const fs::path& program,
                                  std::string_view launcher_id,
                                  const std::optional<fs::path>& icon) {
    const fs::path entry = folder / kPlayEntryName;
    // The program path and any icon path must each pass fits_entry before the file is touched.
    TRY(fits_entry(program));
    if (icon)
        TRY(fits_entry(*icon));
    // Only a name held by something without our marker is refused; an earlier entry of ours is
    // overwritten.
    if (name_taken(entry) && !is_our_entry(entry, marker(launcher_id)))
        return taken_by_another(entry);
    TRY(write_entry(entry, play_entry(program, launcher_id, icon), fs::perms(0755)));
    return entry;
}

Result<std::string> create_play_shortcut(AppHandle& app, const Settings& settings) {
    const auto bundle = platform::app_bundle();
    const auto program = platform::executable_path();
    // Both a bundle and an executable path are required on every host, though each host uses only
    // one of them.
    if (!bundle || !program)
        return fail(std::string(kNoPackage));
    // Any host other than macOS takes the desktop-entry route.
    if (platform::host_os() == "macos")
        return create_on_macos(app, settings, *bundle);
    return create_on_linux(app, settings, *program);
}
