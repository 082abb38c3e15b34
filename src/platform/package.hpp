#pragma once
// The launcher's packaged form, on either host: a macOS application bundle
// ("NAME.app": Contents/MacOS/vesperun1-launcher, Contents/Info.plist), or on
// Linux the folder made by installing it (bin/vesperun1-launcher,
// share/vesperun1-launcher/app.json). The functions here are plain functions
// of paths, the same on every host, so each layout is tested everywhere.
#include <filesystem>
#include <optional>

namespace platform {

enum class PackageLayout {
    AppBundle, ///< a macOS .app
    Folder,    ///< an installed folder with bin/ and share/
};

/// A folder whose name ends in ".app" is an application bundle; any other a folder package.
PackageLayout layout_of(const std::filesystem::path& package);

/// The launcher program inside a package of either layout.
std::filesystem::path package_program(const std::filesystem::path& package);

/// The file that says the folder is a launcher package: Contents/Info.plist,
/// or share/vesperun1-launcher/app.json.
std::filesystem::path package_identity_file(const std::filesystem::path& package);

/// The package holding the program at `executable`: the nearest ancestor
/// (the path itself first) named *.app with a Contents folder, else the folder
/// above bin/ when the package's identity file is there; none for a
/// development build (one in a build folder, beside CMakeCache.txt).
std::optional<std::filesystem::path> bundle_of(const std::filesystem::path& executable);

/// The running launcher's package.
std::optional<std::filesystem::path> app_bundle();

} // namespace platform
