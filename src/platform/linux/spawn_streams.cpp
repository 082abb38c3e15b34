#include "platform/spawn_streams.hpp"

#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

Result<std::array<int, 2>> cloexec_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return fail(std::string(std::strerror(errno)));
    return ends;
}

// glibc 2.34 and later close everything from 3 up in the child, after the
// streams are in place: also what another library opened without O_CLOEXEC.
void keep_only_standard_streams(posix_spawn_file_actions_t& actions, short& flags,
                                const std::array<bool, 3>& inherited) {
    (void)flags;
    (void)inherited;
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
}

} // namespace platform
