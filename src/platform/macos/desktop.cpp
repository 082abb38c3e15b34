/*
 * The user's desktop folder on macOS: Desktop under the home folder.
 */
#include "platform/folders.hpp"

namespace platform {

std::filesystem::path desktop_dir() {
    return home_dir() / "Desktop";
}

} // namespace platform
