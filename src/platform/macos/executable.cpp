#include "platform/executable.hpp"

#include <mach-o/dyld.h>

#include <cstdint>

namespace platform {

std::optional<std::filesystem::path> executable_path() {
    char buf[4096];
    uint32_t size = sizeof buf;
    if (_NSGetExecutablePath(buf, &size) != 0)
        return std::nullopt;
    return std::filesystem::path(buf);
}

} // namespace platform
