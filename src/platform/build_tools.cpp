// The parts of the build toolchain's lookup that every host shares.
#include "platform/build_tools.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/file_time.hpp"
#include "platform/process.hpp"
#include "platform/tools.hpp"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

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

namespace {

std::optional<fs::path> search_python(bool clt, const std::optional<fs::path>& stub,
                                      const std::string& path) {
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

// What identifies a file that was found: a file replaced or changed in place
// since counts as another one.
std::string file_stamp(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(platform::modified_time(st).tv_sec) +
           "." + std::to_string(platform::modified_time(st).tv_nsec);
}

// The last Python found, for the same search. Running each candidate is what
// costs (version managers' shims take a second or more), so it is done once
// per process; a search that found nothing is made again, so a Python
// installed while the launcher runs is seen.
struct FoundPython {
    std::string search;
    fs::path python;
    std::string stamp;
};
std::mutex g_python_mutex;
std::optional<FoundPython> g_python;

} // namespace

std::optional<fs::path> find_python() {
    const bool clt = clt_installed();
    const auto stub = python_stub_dir();
    const std::string path = tool_path();
    const std::string search =
        std::string(clt ? "1" : "0") + (stub ? path_text(*stub) : std::string()) + "\n" + path;
    {
        const std::lock_guard lock(g_python_mutex);
        if (g_python && g_python->search == search &&
            file_stamp(g_python->python) == g_python->stamp)
            return g_python->python;
    }
    auto found = search_python(clt, stub, path);
    if (found) {
        const std::lock_guard lock(g_python_mutex);
        g_python = FoundPython{search, *found, file_stamp(*found)};
    }
    return found;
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
