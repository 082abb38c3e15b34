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

} // namespace platform
