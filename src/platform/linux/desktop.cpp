// The desktop folder as the user's XDG settings name it. The settings file is
// read here rather than through xdg-user-dir, which hands it to a shell: a
// home folder whose name holds "$(…)" would be run as a command.
#include "app/files.hpp"
#include "platform/folders.hpp"

#include <cstdlib>

namespace platform {
namespace {

// The file is a dozen short lines.
constexpr uint64_t kMaxUserDirsBytes = 64 * 1024;

std::filesystem::path config_dir(const std::filesystem::path& home) {
    const char* base = std::getenv("XDG_CONFIG_HOME");
    if (base != nullptr && *base == '/')
        return base;
    return home / ".config";
}

} // namespace

std::filesystem::path desktop_dir() {
    const std::filesystem::path home = home_dir();
    if (const auto text = read_file(config_dir(home) / "user-dirs.dirs", kMaxUserDirsBytes)) {
        if (auto folder = desktop_in_user_dirs(*text, home))
            return std::move(*folder);
    }
    return home / "Desktop";
}

} // namespace platform
