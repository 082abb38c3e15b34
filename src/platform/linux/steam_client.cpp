/*
 * Asks the Steam client to quit by running `steam -shutdown` with its output discarded; a run that
 * cannot start fails as such, and any nonzero exit code is reported as Steam not answering.
 */
#include "platform/steam_client.hpp"

#include "platform/process.hpp"
#include "platform/programs.hpp"

namespace platform {

Result<void> quit_steam() {
    Command command(std::string(programs().steam), {"-shutdown"});
    command.out = Stdio::null();
    command.err = Stdio::null();
    const int code = TRY(run(command));
    if (code != 0)
        return fail("Steam did not answer");
    return {};
}

} // namespace platform
