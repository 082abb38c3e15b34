#pragma once
// The launcher's packaged form: a macOS application bundle, or on Linux the
// folder made by installing it (bin/, share/vesperun1-launcher/app.json).
#include <filesystem>
#include <optional>

/// The package holding the program at `executable`: the nearest ancestor
/// (the path itself first) named *.app with a Contents folder, else the folder
/// above bin/ when the package's identity file is there; none for a
/// development build.
std::optional<std::filesystem::path> bundle_of(const std::filesystem::path& executable);

/// The running launcher's package.
std::optional<std::filesystem::path> app_bundle();

/// The identity file of a Linux package.
std::filesystem::path package_identity_file(const std::filesystem::path& package);
