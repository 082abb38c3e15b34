#pragma once
// The packaged launcher's own icon in the system's file manager and
// application list: on macOS the .app's custom Finder icon, on Linux the
// user's application entry for the launcher, which carries the icon.
#include "app/result.hpp"

#include <filesystem>
#include <optional>

namespace platform {

/// Whether the package at `bundle` wears a custom icon.
bool has_finder_icon(const std::filesystem::path& bundle);
/// Gives the package the PNG at `icon` as its custom icon; none takes the
/// custom icon away. AppKit asks for its main thread (see
/// `Lifecycle::run_on_main_thread`).
Result<void> set_finder_icon(const std::filesystem::path& bundle,
                             const std::optional<std::filesystem::path>& icon);

} // namespace platform
