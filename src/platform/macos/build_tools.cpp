// On macOS the toolchain is Apple's Command Line Tools plus Homebrew.
#include "platform/build_tools.hpp"

#include "app/text.hpp"
#include "platform/executable.hpp"
#include "platform/process.hpp"
#include "platform/programs.hpp"

namespace platform {

// Installed only when `xcode-select -p` runs and prints a path that is an existing folder; a
// failed run or any other path counts as absent.
bool clt_installed() {
    auto out = command_stdout(Command(std::string(programs().xcode_select), {"-p"}));
    if (!out)
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(std::string(trim(*out)), ec);
}

// Starts the system's install dialog and does not wait; only a failure to start it is reported.
Result<void> install_clt() {
    Command command(std::string(programs().xcode_select), {"--install"});
    command.out = Stdio::null();
    command.err = Stdio::null();
    auto started = spawn_detached(command);
    if (!started)
        return fail("xcode-select: " + started.error());
    return {};
}

// /opt/homebrew is Homebrew's prefix on Apple silicon, /usr/local on Intel Macs.
std::vector<std::filesystem::path> brew_candidates() {
    return {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"};
}

std::optional<std::filesystem::path> python_stub_dir() {
    return std::filesystem::path("/usr/bin");
}

// The bundle's Contents/Resources, beside Contents/MacOS where the program is.
std::optional<std::filesystem::path> resource_dir() {
    const auto program = executable_path();
    if (!program)
        return std::nullopt;
    // From Contents/MacOS/program, two parent steps reach Contents.
    return program->parent_path().parent_path() / "Resources";
}

} // namespace platform
