/*
 * Sends SIGTERM to a whole process group by running `kill -TERM -PID`, output discarded and result
 * ignored; a pid of 1 or less is ignored.
 */
#include "platform/process.hpp"
#include "platform/programs.hpp"

namespace platform {

void kill_tree(int32_t pid) {
    if (pid <= 1)
        return;
    Command command(std::string(programs().kill), {"-TERM", "-" + std::to_string(pid)});
    command.out = Stdio::null();
    command.err = Stdio::null();
    (void)run(command);
}

} // namespace platform
