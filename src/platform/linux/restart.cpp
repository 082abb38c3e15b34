#include "platform/restart.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {

// The new program replaces this process. After an update /proc/self/exe
// would still be the old program, now beside the new package.
std::string restart_self(const std::vector<std::string>& args,
                         const std::filesystem::path& program) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string path = program.empty() ? "/proc/self/exe" : program.string();
    ::execv(path.c_str(), argv.data());
    return "restart failed: " + path + ": " + std::strerror(errno);
}

} // namespace platform
