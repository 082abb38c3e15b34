/*
 * Finds the package the program sits in: first an ancestor ending in .app that holds a Contents
 * folder, else the folder above bin when the package's identity file is there.
 */
#include "icons/bundle.hpp"

#include "app/files.hpp"
#include "platform/executable.hpp"

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> app_ancestor(const fs::path& executable) {
    // Starts at the executable path itself and climbs; a relative path ends when parent_path gives
    // an empty path.
    for (fs::path p = executable; !p.empty(); p = p.parent_path()) {
        if (p.extension() == ".app" && is_folder(p / "Contents"))
            return p;
        // The root's parent is the root itself, so this stops the climb there.
        if (p == p.parent_path())
            break;
    }
    return std::nullopt;
}

std::optional<fs::path> installed_folder(const fs::path& executable) {
    const fs::path bin = executable.parent_path();
    // For /opt/x/bin/launcher the package is /opt/x, but only if
    // /opt/x/share/vesperun1-launcher/app.json is a file.
    if (bin.filename() != "bin")
        return std::nullopt;
    const fs::path package = bin.parent_path();
    if (!is_file(package_identity_file(package)))
        return std::nullopt;
    return package;
}

} // namespace

fs::path package_identity_file(const fs::path& package) {
    return package / "share/vesperun1-launcher/app.json";
}

std::optional<fs::path> bundle_of(const fs::path& executable) {
    if (auto app = app_ancestor(executable))
        return app;
    return installed_folder(executable);
}

std::optional<fs::path> app_bundle() {
    const auto exe = platform::executable_path();
    if (!exe)
        return std::nullopt;
    return bundle_of(*exe);
}
