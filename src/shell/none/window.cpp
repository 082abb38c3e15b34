// A build without a window shell: the window mode can only report that.
#include "lib/launcher.hpp"

#include <iostream>

int run_window_mode(const std::vector<std::string>&, const Mode& mode) {
    accept_game_arg(mode);
    std::cerr << "error while running the launcher\n";
    return 1;
}
