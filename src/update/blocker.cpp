#include "update/blocker.hpp"

#include "icons/bundle.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Whether a file can be made in `folder`: the test file is removed again.
bool can_write_in(const fs::path& folder) {
    const fs::path probe = folder / (".vesperun1-write-test-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool under_volumes(const fs::path& path) {
    auto it = path.begin();
    return path.is_absolute() && ++it != path.end() && *it == "Volumes";
}

} // namespace

std::optional<std::string> blocker_for(const std::optional<fs::path>& package) {
    if (!package)
        return "dev";
    const fs::path parent = package->parent_path();
    if (package->native().find("/AppTranslocation/") != std::string::npos)
        return "translocated";
    if (under_volumes(*package) && !can_write_in(parent))
        return "dmg";
    if (!can_write_in(parent) || !can_write_in(*package))
        return "readonly";
    return std::nullopt;
}

std::optional<std::string> blocker() {
    return blocker_for(app_bundle());
}
