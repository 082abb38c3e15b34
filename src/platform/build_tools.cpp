// The parts of the build toolchain's lookup that every host shares.
#include "platform/build_tools.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/process.hpp"
#include "platform/tools.hpp"

#include <cstdlib>

namespace fs = std::filesystem;

namespace platform {
namespace {

bool under(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

bool runs(const fs::path& python) {
    Command command(python.native(), {"-c", "pass"});
    command.out = Stdio::null();
    command.err = Stdio::null();
    auto code = run(command);
    return code && *code == 0;
}

} // namespace

std::optional<fs::path> find_brew() {
    for (const auto& candidate : brew_candidates()) {
        if (is_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> find_python() {
    const bool clt = clt_installed();
    const auto stub = python_stub_dir();
    const std::string path = tool_path();
    const auto dirs = split(path, ':');
    for (const char* name : {"python3.12", "python3.13", "python3.11", "python3.10", "python3"}) {
        for (const auto dir : dirs) {
            const fs::path candidate = fs::path(dir) / name;
            if (!is_file(candidate))
                continue;
            // Without the toolchain, the system's python3 only opens its installer.
            // A version manager's shim for a version that is not enabled fails
            // when run; such a hit counts as no hit either.
            if ((clt || !stub || !under(candidate, *stub)) && runs(candidate))
                return candidate;
            break;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> rebuild_script_in(const std::optional<fs::path>& resources) {
    std::vector<fs::path> candidates;
    if (const char* repo = std::getenv("VESPERUN1_REPO"))
        candidates.push_back(fs::path(repo) / "vesperun1-lle/tools/rebuild.py");
    if (!dev_checkout().empty())
        candidates.push_back(fs::path(std::string(dev_checkout())) /
                             "vesperun1-lle/tools/rebuild.py");
    if (resources)
        candidates.push_back(*resources / "port/vesperun1-lle/tools/rebuild.py");
    for (const auto& candidate : candidates) {
        if (!is_file(candidate))
            continue;
        std::error_code ec;
        auto canonical = fs::canonical(candidate, ec);
        return ec ? candidate : canonical;
    }
    return std::nullopt;
}

} // namespace platform
