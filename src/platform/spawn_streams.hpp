#pragma once
// What differs between hosts in starting a child process: a pipe no other
// child can inherit, and a child that inherits no descriptor of ours beyond
// its three standard streams. A descriptor a child keeps by accident holds a
// pipe open: a short command (pgrep, osascript, curl) started beside the game
// would otherwise wait for its end of stream as long as the game runs.
#include "app/result.hpp"

#include <array>
#include <spawn.h>

namespace platform {

/// A pipe whose ends close on exec: [0] reads, [1] writes.
Result<std::array<int, 2>> cloexec_pipe();

/// Makes the child start with only the descriptors 0 to 2. Call after the
/// actions that put its streams in place. `inherited` names the streams
/// passed through from this process as they are (no action of their own);
/// `flags` are the spawn attribute flags about to be set.
void keep_only_standard_streams(posix_spawn_file_actions_t& actions, short& flags,
                                const std::array<bool, 3>& inherited);

} // namespace platform
