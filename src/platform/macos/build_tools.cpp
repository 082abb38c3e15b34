#include "platform/build_tools.hpp"

#include "app/text.hpp"
#include "platform/process.hpp"
#include "platform/programs.hpp"

#include <mach-o/dyld.h>

namespace platform {

bool clt_installed() {
    auto out = command_stdout(Command(std::string(programs().xcode_select), {"-p"}));
    if (!out)
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(std::string(trim(*out)), ec);
}

Result<void> install_clt() {
    Command command(std::string(programs().xcode_select), {"--install"});
    command.out = Stdio::null();
    command.err = Stdio::null();
    auto started = spawn_detached(command);
    if (!started)
        return fail("xcode-select: " + started.error());
    return {};
}

std::vector<std::filesystem::path> brew_candidates() {
    return {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"};
}

std::optional<std::filesystem::path> python_stub_dir() {
    return std::filesystem::path("/usr/bin");
}

std::optional<std::filesystem::path> resource_dir() {
    char buf[4096];
    uint32_t size = sizeof buf;
    if (_NSGetExecutablePath(buf, &size) != 0)
        return std::nullopt;
    return std::filesystem::path(buf).parent_path().parent_path() / "Resources";
}

} // namespace platform
