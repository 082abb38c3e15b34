#include "update/blocker.hpp"

#include "platform/package.hpp"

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

// Whether everything in `folder` (when it exists) is the launcher's own.
bool only_ours_in(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.path().filename().native().starts_with("vesperun1-"))
            return false;
    }
    return true;
}

// Whether an installed folder holds more than the launcher (a prefix such as
// /usr/local shared with other programs): replacing it would take them along.
// The launcher's own: bin/ (its program), lib/ (its window module), share/.
bool shared_folder(const fs::path& package) {
    if (package.extension() == ".app")
        return false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(package, ec)) {
        const fs::path name = entry.path().filename();
        if (name != "bin" && name != "lib" && name != "share")
            return true;
    }
    return !only_ours_in(package / "bin") || !only_ours_in(package / "lib");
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
    return blocker_for(platform::app_bundle());
}
