// _NSGetExecutablePath gives the path the program was started by, which may
// hold symbolic links and "..": resolved here, as Linux's /proc/self/exe is.
#include "platform/executable.hpp"

#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>

namespace platform {

std::optional<std::filesystem::path> executable_path() {
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size); // asks for the size it needs
    std::vector<char> buf(size + 1, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0)
        return std::nullopt;
    std::error_code ec;
    auto resolved = std::filesystem::canonical(buf.data(), ec);
    if (ec)
        return std::filesystem::path(buf.data());
    return resolved;
}

} // namespace platform
