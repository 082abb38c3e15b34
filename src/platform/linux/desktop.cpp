// The desktop folder as the user's XDG settings name it.
#include "app/text.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"

namespace platform {

std::filesystem::path desktop_dir() {
    if (auto out = command_stdout(Command("xdg-user-dir", {"DESKTOP"}))) {
        const std::string_view dir = trim(*out);
        if (!dir.empty())
            return std::filesystem::path(std::string(dir));
    }
    return home_dir() / "Desktop";
}

} // namespace platform
