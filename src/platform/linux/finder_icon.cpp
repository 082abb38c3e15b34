// On Linux the launcher's icon in the application list is the user's own
// application entry for it, home/.local/share/applications/ID.desktop, with
// Icon= the composed picture; removing the entry gives the package's icon
// back. The package ships an entry of that very name, which a user may have
// put there by hand: only an entry of ours is ever replaced or removed.
#include "platform/finder_icon.hpp"

#include "app/build_info.hpp"
#include "app/desktop_entry.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/executable.hpp"
#include "platform/folders.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr std::string_view kFixedTop = "[Desktop Entry]\nType=Application\nName=Vesperun recomp\n"
                                       "Comment=Builds and starts the Vesperun recomp\n";
constexpr std::string_view kFixedEnd = "Categories=Game;\nTerminal=false\n";

fs::path user_app_entry() {
    return home_dir() / ".local/share/applications" / (std::string(app_id()) + ".desktop");
}

std::string marker() {
    return "X-Vesperun-Id=" + std::string(app_id()) + ".menu";
}

std::string app_entry(const fs::path& program, const fs::path& icon) {
    return std::string(kFixedTop) + "Exec=" + exec_quote(path_text(program)) +
           "\nIcon=" + desktop_string(path_text(icon)) + "\n" + std::string(kFixedEnd) + marker() +
           "\n";
}

// Launchers before the marker line wrote the fixed lines around an Exec= of
// a quoted path and an Icon=, and nothing else.
bool unmarked_entry_of_ours(const std::string& text) {
    if (!text.starts_with(kFixedTop) || !text.ends_with(kFixedEnd))
        return false;
    const auto middle = split_lines(std::string_view(text).substr(
        kFixedTop.size(), text.size() - kFixedTop.size() - kFixedEnd.size()));
    return middle.size() == 2 && middle[0].starts_with("Exec=\"/") &&
           middle[1].starts_with("Icon=");
}

bool entry_is_ours(const fs::path& entry) {
    if (is_our_entry(entry, marker()))
        return true;
    const auto text = small_entry_text(entry);
    return text && unmarked_entry_of_ours(*text);
}

Result<void> write_app_entry(const fs::path& program, const fs::path& icon) {
    const fs::path entry = user_app_entry();
    TRY(fits_entry(program));
    TRY(fits_entry(icon));
    if (name_taken(entry) && !entry_is_ours(entry))
        return taken_by_another(entry);
    return write_entry(entry, app_entry(program, icon), fs::perms(0644));
}

// Someone else's entry stays; there is then no icon of ours to take away.
Result<void> remove_app_entry() {
    const fs::path entry = user_app_entry();
    if (!entry_is_ours(entry))
        return {};
    std::error_code ec;
    fs::remove(entry, ec);
    if (ec)
        return fail(file_error(entry, ec));
    return {};
}

} // namespace

bool has_finder_icon(const fs::path&) {
    return entry_is_ours(user_app_entry());
}

Result<void> set_finder_icon(const fs::path&, const std::optional<fs::path>& icon) {
    if (!icon)
        return remove_app_entry();
    const auto program = executable_path();
    if (!program)
        return fail("the system does not say where the launcher's program is");
    return write_app_entry(*program, *icon);
}

} // namespace platform
