#pragma once
// The one table of outside programs the launcher runs. Names without a folder
// are looked up on PATH, so tests can put fakes first.
#include <string_view>

namespace platform {

struct Programs {
    std::string_view open;            ///< opens a URL or file with the system's handler
    std::string_view sh;              ///< the shell that runs the port's start script
    std::string_view ps;              ///< lists processes
    std::string_view pgrep;           ///< finds a process by exact name
    std::string_view kill;            ///< signals a process group (macOS)
    std::string_view curl;            ///< fetches the release manifest
    std::string_view git;             ///< reads the carried sources' revision
    std::string_view xcode_select;    ///< installs Apple's command line tools
    std::string_view osascript;       ///< talks to other applications
    std::string_view system_profiler; ///< describes displays and audio
    std::string_view sw_vers;         ///< the system's version
    std::string_view sysctl;          ///< hardware facts
    std::string_view xrandr;          ///< lists the screens (Linux)
    std::string_view pactl;           ///< lists the audio outputs (Linux)
    std::string_view steam;           ///< the Steam client, asked to shut down (Linux)
    std::string_view steam_process;   ///< the Steam client's process name
};

const Programs& programs();

} // namespace platform
