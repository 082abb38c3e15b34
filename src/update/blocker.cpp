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

// Whether an installed folder holds more than the launcher (a prefix such as
// /usr/local shared with other programs): replacing it would take them along.
bool shared_folder(const fs::path& package) {
    if (package.extension() == ".app")
        return false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(package, ec)) {
        const fs::path name = entry.path().filename();
        if (name != "bin" && name != "share")
            return true;
    }
    for (const auto& entry : fs::directory_iterator(package / "bin", ec)) {
        if (!entry.path().filename().native().starts_with("vesperun1-"))
            return true;
    }
    return false;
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
    if (shared_folder(*package))
        return "shared";
    return std::nullopt;
}

std::optional<std::string> blocker() {
    return blocker_for(app_bundle());
}
