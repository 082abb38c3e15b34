#pragma once
// The three modes of the program. Each gives the process's exit code.
#include "lib/mode.hpp"

#include <memory>
#include <string>
#include <vector>

int run_prepare_mode(const std::vector<std::string>& args, const Mode& mode);
int run_play_mode(const std::vector<std::string>& args, const Mode& mode);
int run_window_mode(const std::vector<std::string>& args, const Mode& mode);
/// Prints the status as one line of JSON on standard output.
int run_status_mode();

/// What the setup step of a window needs to know from the command line.
struct StartRequest {
    bool play_allowed = true; ///< false when a `--game` copy was refused
};

/// Checks a `--game` folder and remembers it; prints the outcome on standard
/// error. Gives whether a Play request stays allowed.
StartRequest accept_game_arg(const Mode& mode);

struct AppState;
class AppHandle;

/// Records the Play request and whether to quit with the game.
void record_start_request(AppState& state, const std::vector<std::string>& args,
                          const StartRequest& start);

/// The window's one-time setup step: brings the application icon up to date
/// and records the start request.
void setup_step(const std::shared_ptr<AppHandle>& app, const std::vector<std::string>& args,
                const StartRequest& start);
