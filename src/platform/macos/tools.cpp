/*
 * Homebrew and /usr/local folders for the front of the tool search, system folders for its end.
 */
#include "platform/tools.hpp"

namespace platform {

std::vector<std::string> tool_dirs_first() {
    return {"/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin"};
}

std::vector<std::string> tool_dirs_last() {
    return {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
}

} // namespace platform
