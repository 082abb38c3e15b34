// The program's entry: decide the mode from the command line, then run it.
#include "lib/launcher.hpp"
#include "lib/mode.hpp"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // An unset variable becomes nullopt, which stays distinct from a variable set to an empty
    // value.
    const char* recomplauncher = std::getenv("RECOMPLAUNCHER");
    const Mode mode = decide_mode(
        args, recomplauncher ? std::optional<std::string_view>(recomplauncher) : std::nullopt);
    switch (mode.kind) {
    case ModeKind::Prepare:
        return run_prepare_mode(args, mode);
    case ModeKind::Play:
        return run_play_mode(args, mode);
    case ModeKind::Status:
        return run_status_mode();
    case ModeKind::Window:
        return run_window_mode(args, mode);
    }
    // Reached only when mode.kind holds a value outside the four listed cases.
    return 1;
}
