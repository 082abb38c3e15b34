// On Linux the launcher's icon in the application list is the user's own
// application entry for it, home/.local/share/applications/ID.desktop, with
// Icon= the composed picture; removing the entry gives the package's icon
// back.
#include "platform/finder_icon.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/executable.hpp"
#include "platform/folders.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

fs::path user_app_entry() {
    return home_dir() / ".local/share/applications" / (std::string(app_id()) + ".desktop");
}

std::string app_entry(const fs::path& program, const fs::path& icon) {
    return "[Desktop Entry]\nType=Application\nName=Vesperun recomp\n"
           "Comment=Builds and starts the Vesperun recomp\nExec=" +
           exec_quote(path_text(program)) + "\nIcon=" + path_text(icon) +
           "\nCategories=Game;\nTerminal=false\n";
}

Result<void> write_entry(const fs::path& program, const fs::path& icon) {
    const fs::path entry = user_app_entry();
    std::error_code ec;
    fs::create_directories(entry.parent_path(), ec);
    if (ec)
        return fail(file_error(entry.parent_path(), ec));
    return write_file_atomic(entry, fs::path(entry.string() + ".tmp"), app_entry(program, icon));
}

Result<void> remove_entry() {
    std::error_code ec;
    fs::remove(user_app_entry(), ec);
    if (ec)
        return fail(file_error(user_app_entry(), ec));
    return {};
}

} // namespace

bool has_finder_icon(const fs::path&) {
    return is_file(user_app_entry());
}

Result<void> set_finder_icon(const fs::path&, const std::optional<fs::path>& icon) {
    if (!icon)
        return remove_entry();
    const auto program = executable_path();
    if (!program)
        return fail("the system does not say where the launcher's program is");
    return write_entry(*program, *icon);
}

} // namespace platform
