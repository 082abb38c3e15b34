#include "lib/launcher.hpp"

#include "app/app_state.hpp"

#include <iostream>

int run_prepare_mode(const std::vector<std::string>&, const Mode&) {
    std::cerr << "[launcher] --prepare: not available in this build yet\n";
    return 1;
}

int run_play_mode(const std::vector<std::string>&, const Mode&) {
    std::cerr << "[launcher] --play: not available in this build yet\n";
    return 1;
}

StartRequest accept_game_arg(const Mode& mode) {
    if (!mode.game)
        return {};
    std::cerr
        << "[launcher] --game " << *mode.game
        << ": checking a game copy is not available in this build yet (--play is not started)\n";
    return {.play_allowed = false};
}

void setup_step(AppState& state, const std::vector<std::string>& args, const StartRequest& start) {
    const bool play = has_flag(args, "--play");
    state.play_request.set(start.play_allowed && play);
    state.exit_with_game.set(play && has_flag(args, "--exit-with-game"));
}
