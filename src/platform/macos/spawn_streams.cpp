#include "platform/spawn_streams.hpp"

#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

// macOS makes a pipe and marks its ends close-on-exec in two calls. Between
// them another thread's child could inherit the ends, but every child we
// start closes all it did not ask for (below), so none does.
Result<std::array<int, 2>> cloexec_pipe() {
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0)
        return fail(std::string(std::strerror(errno)));
    for (int end : ends)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    return ends;
}

// Apple's POSIX_SPAWN_CLOEXEC_DEFAULT closes in the child every descriptor
// that is not the target of a file action; a stream passed through as it is
// gets an inherit action to stay open (posix_spawn(2),
// posix_spawn_file_actions_addinherit_np(3)).
void keep_only_standard_streams(posix_spawn_file_actions_t& actions, short& flags,
                                const std::array<bool, 3>& inherited) {
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
    for (int fd = 0; fd < 3; ++fd) {
        if (inherited[static_cast<size_t>(fd)])
            posix_spawn_file_actions_addinherit_np(&actions, fd);
    }
}

} // namespace platform
