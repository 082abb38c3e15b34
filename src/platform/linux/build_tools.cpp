// On Linux the toolchain comes from the system's package manager.
#include "platform/build_tools.hpp"

#include "app/text.hpp"
#include "platform/tools.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// True when some folder of the build tools' PATH holds `name` as a regular file this process may
// execute; stat follows links, so a link to such a file counts too.
bool on_tool_path(std::string_view name) {
    const std::string path = tool_path();
    for (const std::string_view dir : split(path, ':')) {
        const std::string candidate = std::string(dir) + "/" + std::string(name);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace

// Needs git plus any one of cc, gcc or clang.
bool clt_installed() {
    return (on_tool_path("cc") || on_tool_path("gcc") || on_tool_path("clang")) &&
           on_tool_path("git");
}

Result<void> install_clt() {
    return fail(
        "The C compiler and git come from the system's package manager here: install them with it "
        "(for example: sudo apt-get install build-essential git), then check again.");
}

std::vector<std::filesystem::path> brew_candidates() {
    return {"/home/linuxbrew/.linuxbrew/bin/brew", "/usr/local/bin/brew"};
}

// None here, so search_python runs every Python it finds on the path.
std::optional<std::filesystem::path> python_stub_dir() {
    return std::nullopt;
}

// Two folders up from the program, then share: /usr/bin/x gives /usr/share/vesperun1-launcher; an
// unreadable link gives none.
std::optional<std::filesystem::path> resource_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return exe.parent_path().parent_path() / "share/vesperun1-launcher";
}

} // namespace platform
