// Adds the game to every Steam account below a Steam folder, or removes it,
// and kills itself with SIGKILL just before its N-th change to the file
// system, as a crash or power cut at that point would.
//
//   steam-crash-child LIMIT add|remove STEAM_FOLDER EXECUTABLE
//
// LIMIT is how many changes may happen first; -1 runs to the end. The images
// are small stand-ins, so the artwork steps are part of every run.
#include "crash_points/file_steps.hpp"
#include "steam/art.hpp"
#include "steam/shortcuts.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

Result<void> run(const std::string& operation, const std::filesystem::path& steam_folder,
                 const steam::Target& target) {
    const steam::Images images{{'p'}, {'w'}, {'h'}, {'i'}, {'l'}};
    for (const steam::User& user : steam::users(steam_folder)) {
        if (operation == "add")
            TRY(steam::add(user, target, &images));
        else if (operation == "remove")
            TRY(steam::remove(user, target));
        else
            return fail("unknown operation " + operation);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: steam-crash-child LIMIT add|remove STEAM_FOLDER EXECUTABLE\n";
        return 2;
    }
    const steam::Target target = steam::make_target(argv[4]);
    crash_after(std::strtol(argv[1], nullptr, 10));
    const Result<void> done = run(argv[2], argv[3], target);
    crash_after(-1);
    if (!done) {
        std::cerr << done.error() << "\n";
        return 1;
    }
    return 0;
}
