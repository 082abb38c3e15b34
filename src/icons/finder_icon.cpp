#include "icons/finder_icon.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "icons/art.hpp"
#include "icons/bundle.hpp"
#include "icons/cache.hpp"
#include "icons/play_entry.hpp"
#include "platform/executable.hpp"
#include "platform/folders.hpp"
#include "settings/settings_file.hpp"

namespace fs = std::filesystem;

namespace {

Result<void> write_entry(const fs::path& program, const fs::path& icon) {
    const fs::path entry = user_app_entry();
    std::error_code ec;
    fs::create_directories(entry.parent_path(), ec);
    if (ec)
        return fail(path_text(entry.parent_path()) + ": " + ec.message());
    return write_file_atomic(entry, fs::path(entry.string() + ".tmp"), app_entry(program, icon));
}

Result<void> remove_entry() {
    std::error_code ec;
    fs::remove(user_app_entry(), ec);
    if (ec)
        return fail(path_text(user_app_entry()) + ": " + ec.message());
    return {};
}

} // namespace

fs::path user_app_entry() {
    return platform::home_dir() / ".local/share/applications" /
           (std::string(app_id()) + ".desktop");
}

bool has_finder_icon() {
    return is_file(user_app_entry());
}

std::string app_entry(const fs::path& program, const fs::path& icon) {
    return "[Desktop Entry]\nType=Application\nName=Vesperun recomp\n"
           "Comment=Builds and starts the Vesperun recomp\nExec=" +
           exec_quote(path_text(program)) + "\nIcon=" + path_text(icon) +
           "\nCategories=Game;\nTerminal=false\n";
}

Result<bool> finder_icon(bool set) {
    const auto program = platform::executable_path();
    if (!app_bundle() || !program)
        return fail("the launcher is not running from an .app (development build)");
    if (!set) {
        TRY(remove_entry());
        return has_finder_icon();
    }
    const auto icon = refresh(app_icon_path(), icon_source(load_settings_file()));
    if (!icon)
        return fail("no ICON0.PNG from your copy yet");
    TRY(write_entry(*program, *icon));
    return has_finder_icon();
}
