#pragma once
// The composed application icon, kept in the data root and made again only
// when its source picture changes.
#include "settings/settings.hpp"

#include <filesystem>
#include <optional>
#include <string>

/// Side of the composed icon in pixels.
inline constexpr uint32_t kAppIconSize = 1024;

/// app-icon.png in the data root `data`.
std::filesystem::path app_icon_path(const std::filesystem::path& data);

/// What identifies a source picture's state: its path, size and modification
/// second; none when its metadata cannot be read.
std::optional<std::string> stamp_text(const std::filesystem::path& source);

/// Composes `source` into `destination` unless the stamp beside it says it
/// already holds that source; failures are reported on standard error. Gives
/// the destination when that file exists afterwards, so an earlier icon stays
/// in use when the source is gone. One refresh at a time in the process.
std::optional<std::filesystem::path> refresh(const std::filesystem::path& destination,
                                             const std::optional<std::filesystem::path>& source);

/// The composed icon for these settings: none when gameIcon is off.
std::optional<std::filesystem::path> composed_icon(const Settings& settings,
                                                  const std::filesystem::path& data);
/// The icon composed earlier for these settings, without composing anything:
/// none when gameIcon is off or no icon has been made yet.
std::optional<std::filesystem::path> known_icon(const Settings& settings,
                                               const std::filesystem::path& data);
