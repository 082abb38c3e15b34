/*
 * Reads the kernel's /proc/self/exe link to name the running program's file.
 */
#include "platform/executable.hpp"

namespace platform {

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return exe;
}

} // namespace platform
