#pragma once
// The host's build toolchain: is it there, and how to get it.
#include "app/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// The compiler and git the port's build needs are installed.
bool clt_installed();
/// Opens the system's installer for them, without waiting.
Result<void> install_clt();
/// Where Homebrew's `brew` may live, in the order to try.
std::vector<std::filesystem::path> brew_candidates();
/// A folder whose python3 is only a stand-in when the toolchain is missing.
std::optional<std::filesystem::path> python_stub_dir();
/// The application's resource folder (it carries the port tree in releases).
std::optional<std::filesystem::path> resource_dir();

/// Homebrew's `brew`, when one of the candidates is there.
std::optional<std::filesystem::path> find_brew();
/// A Python 3 that runs, searched on the build tools' PATH.
std::optional<std::filesystem::path> find_python();
/// The port's build script: $VESPERUN1_REPO's, the development checkout's, or
/// the one carried in the resource folder.
std::optional<std::filesystem::path>
rebuild_script_in(const std::optional<std::filesystem::path>& resources);

} // namespace platform
