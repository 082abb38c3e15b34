#pragma once
// Probes of running programs: the game, a build, RPCS3 and Steam. The process
// names live here and nowhere else; the probes run `pgrep` and `ps` from the
// programs table, so tests answer them with fakes on PATH.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The built game's process name.
inline constexpr std::string_view kGameProcess = "Vesperun1Recomp";

/// Whether a process with exactly this name runs (`pgrep -x`).
bool process_running(std::string_view name);
/// Which of these names run, each exactly (one `pgrep -l -x` for all; the
/// names hold no pattern characters).
std::vector<std::string> running_among(const std::vector<std::string_view>& names);
/// The command lines of all processes (`ps`), one per process.
std::vector<std::string> process_command_lines();

/// Whether a process command line is the built game's program.
bool counts_as_game(std::string_view command_line);
/// Whether a process command line is the port's build script doing a build
/// (its check mode, dry run and step list only look).
bool counts_as_rebuild(std::string_view command_line);

/// Whether the built game runs, from all processes' command lines.
bool game_running();
/// Whether a process named like the built game runs, started by us or not.
bool game_process_running();
/// Whether the port's build script runs a build, started by us or not.
bool rebuild_running();
/// Whether RPCS3 runs.
bool rpcs3_running();
/// What the save manager asks in one probe.
struct GameAndRpcs3 {
    bool game_process = false; ///< as game_process_running
    bool rpcs3 = false;        ///< as rpcs3_running
};
GameAndRpcs3 game_and_rpcs3_running();
/// Whether the Steam client runs.
bool steam_running();

} // namespace platform
