#include "platform/process.hpp"

#include <csignal>

namespace platform {

// The signal goes straight to the group. procps-ng's kill 4.0.2 reads
// "-TERM -1234" as process -1 and signals every process of the user, so the
// program is not used here.
void kill_tree(int32_t pid) {
    if (pid <= 1)
        return;
    ::kill(-pid, SIGTERM);
}

} // namespace platform
