#include "platform/programs.hpp"

namespace platform {

// Programs that only macOS has keep their names: starting them fails here,
// which the callers report as the program being unavailable.
const Programs& programs() {
    static constexpr Programs kPrograms{
        .open = "xdg-open",
        .sh = "/bin/sh",
        .ps = "ps",
        .pgrep = "pgrep",
        .kill = "kill",
        .curl = "curl",
        .git = "git",
        .xcode_select = "xcode-select",
        .osascript = "osascript",
        .system_profiler = "system_profiler",
        .sw_vers = "sw_vers",
        .sysctl = "sysctl",
        .xrandr = "xrandr",
        .pactl = "pactl",
        .steam = "steam",
        .steam_process = "steam",
    };
    return kPrograms;
}

} // namespace platform
