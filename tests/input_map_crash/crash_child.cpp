// Saves a fixed set of bindings into the input map file and kills itself with
// SIGKILL just before its N-th change to the file system.
//
//   input-map-crash-child LIMIT DATA_ROOT
//
// LIMIT is how many changes may happen first; -1 runs to the end.
#include "content/input_map_file.hpp"
#include "crash_points/file_steps.hpp"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: input-map-crash-child LIMIT DATA_ROOT\n";
        return 2;
    }
    const input_map::Bindings bindings{{{"cross", {"Space"}}, {"circle", {"Q"}}},
                                       {{"r1", {"Left"}}},
                                       {{"cross", {"a"}}, {"start", {"start"}}}};
    crash_after(std::strtol(argv[1], nullptr, 10));
    const auto saved = input_map_file::save_input_map(argv[2], bindings, 0);
    crash_after(-1);
    if (!saved) {
        std::cerr << saved.error() << "\n";
        return 1;
    }
    return 0;
}
