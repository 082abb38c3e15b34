// Runs one save operation and kills itself with SIGKILL just before its N-th
// change to the file system, as a crash or power cut at that point would.
//
//   saves-crash-child LIMIT OPERATION PORT RPCS3_HOME BACKUPS [ARGUMENTS...]
//
// LIMIT is how many changes may happen first; -1 runs to the end. The changes
// are counted by wrapping the C library's calls that create, write, flush,
// rename or remove files, so the operation runs exactly as it ships.
#include "crash_points/file_steps.hpp"
#include "saves/backups.hpp"
#include "saves/transfer_rpcs3.hpp"
#include "saves/transfer_zip.hpp"

#include <cstdlib>
#include <iostream>

namespace {

constexpr uint64_t kNow = 1700000000;

template <class T> Result<void> outcome(const Result<T>& result) {
    if (!result)
        return fail(result.error());
    return {};
}

Result<void> run(const std::string& operation, const Locations& at,
                 const std::vector<std::string>& args) {
    if (operation == "restore" && args.size() == 1)
        return outcome(restore_backup(at, args[0], std::nullopt, kNow));
    if (operation == "import-zip" && args.size() == 1)
        return outcome(import_zip(at, args[0], kNow));
    if (operation == "export-rpcs3" && args.size() == 2)
        return outcome(export_to_rpcs3(at, args[0], args[1], kNow));
    if (operation == "import-rpcs3" && args.size() == 2)
        return outcome(import_from_rpcs3(at, args[0], args[1], kNow));
    if (operation == "export-zip" && args.size() == 1)
        return outcome(export_zip(at, std::nullopt, args[0], kNow));
    return fail("unknown operation " + operation);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::cerr << "usage: saves-crash-child LIMIT OPERATION PORT RPCS3_HOME BACKUPS ...\n";
        return 2;
    }
    const Locations at{argv[3], argv[4], argv[5]};
    const std::vector<std::string> args(argv + 6, argv + argc);
    crash_after(std::strtol(argv[1], nullptr, 10));
    const Result<void> done = run(argv[2], at, args);
    crash_after(-1);
    if (!done) {
        std::cerr << done.error() << "\n";
        return 1;
    }
    return 0;
}
