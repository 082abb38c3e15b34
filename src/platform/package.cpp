/*
 * Finds and describes the launcher's package using path operations and file-existence checks.
 * bundle_of first walks up from the executable looking for a *.app ancestor that has a Contents
 * folder. Failing that, it takes the folder above bin/ when the identity file exists there. It
 * then rejects either result when the package's parent folder holds CMakeCache.txt. layout_of
 * decides by the .app extension alone, and package_program and package_identity_file build their
 * paths from that layout, so installed_folder's identity check follows the same rule.
 */
#include "platform/package.hpp"

#include "app/files.hpp"
#include "platform/executable.hpp"

namespace fs = std::filesystem;

namespace platform {

namespace {

// The path itself is tested first. For /A/X.app/Contents/MacOS/prog the loop tests prog, MacOS,
// Contents and then X.app, stopping at the first one that qualifies.
std::optional<fs::path> app_ancestor(const fs::path& executable) {
    for (fs::path p = executable; !p.empty(); p = p.parent_path()) {
        if (p.extension() == ".app" && is_folder(p / "Contents"))
            return p;
        // At the root parent_path gives back the same path ("/" stays "/"), so this stop ends the
        // walk on an absolute path; a relative path ends instead when it becomes empty.
        if (p == p.parent_path())
            break;
    }
    return std::nullopt;
}

std::optional<fs::path> installed_folder(const fs::path& executable) {
    const fs::path bin = executable.parent_path();
    // Only the executable's own folder is checked, so /opt/l/bin/prog gives /opt/l, but
    // /opt/l/bin/sub/prog gives nothing.
    if (bin.filename() != "bin")
        return std::nullopt;
    const fs::path package = bin.parent_path();
    // The identity file depends on layout_of(package), so a plain folder is checked for
    // share/vesperun1-launcher/app.json.
    if (!is_file(package_identity_file(package)))
        return std::nullopt;
    return package;
}

// A build folder (where CMake keeps its cache) holds development builds: on
// macOS the program there is an .app too, but no package to update or to
// point shortcuts at.
bool in_build_folder(const fs::path& package) {
    return is_file(package.parent_path() / "CMakeCache.txt");
}

} // namespace

PackageLayout layout_of(const fs::path& package) {
    // A trailing slash leaves an empty filename and extension, so "X.app/" is trimmed to "X.app"
    // before the extension test.
    fs::path clean = package;
    if (!clean.has_filename())
        clean = clean.parent_path();
    return clean.extension() == ".app" ? PackageLayout::AppBundle : PackageLayout::Folder;
}

fs::path package_program(const fs::path& package) {
    return layout_of(package) == PackageLayout::AppBundle
               ? package / "Contents/MacOS/vesperun1-launcher"
               : package / "bin/vesperun1-launcher";
}

fs::path package_identity_file(const fs::path& package) {
    return layout_of(package) == PackageLayout::AppBundle
               ? package / "Contents/Info.plist"
               : package / "share/vesperun1-launcher/app.json";
}

std::optional<fs::path> bundle_of(const fs::path& executable) {
    auto package = app_ancestor(executable);
    if (!package)
        package = installed_folder(executable);
    // This applies to both kinds of match, so an .app found inside a build folder is not a package
    // either.
    if (package && in_build_folder(*package))
        return std::nullopt;
    return package;
}

std::optional<fs::path> app_bundle() {
    // When the running program's path cannot be found, there is no package.
    const auto exe = executable_path();
    if (!exe)
        return std::nullopt;
    return bundle_of(*exe);
}

} // namespace platform
