#include "platform/tools.hpp"

namespace platform {

// Homebrew on Linux lives under /home/linuxbrew/.linuxbrew.
std::vector<std::string> tool_dirs_first() {
    return {"/home/linuxbrew/.linuxbrew/bin", "/home/linuxbrew/.linuxbrew/sbin", "/usr/local/bin"};
}

std::vector<std::string> tool_dirs_last() {
    return {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
}

} // namespace platform
