/*
 * The programs run on macOS; osascript, system_profiler and ps have absolute paths, so the
 * system's copies run rather than whatever the search path finds first, and the Steam process is
 * looked for as steam_osx.
 */
#include "platform/programs.hpp"

namespace platform {

const Programs& programs() {
    static constexpr Programs kPrograms{
        .open = "open",
        .sh = "/bin/sh",
        .ps = "/bin/ps",
        .pgrep = "pgrep",
        .kill = "kill",
        .curl = "curl",
        .git = "git",
        .xcode_select = "xcode-select",
        .osascript = "/usr/bin/osascript",
        .system_profiler = "/usr/sbin/system_profiler",
        .sw_vers = "sw_vers",
        .sysctl = "sysctl",
        .xrandr = "xrandr",
        .pactl = "pactl",
        .steam = "steam",
        .steam_process = "steam_osx",
    };
    return kPrograms;
}

} // namespace platform
