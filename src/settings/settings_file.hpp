#pragma once
// launcher.json in the data root: the single source of truth for settings.
#include "app/result.hpp"
#include "settings/settings.hpp"

#include <filesystem>

/// The settings file in a data root.
std::filesystem::path settings_path(const std::filesystem::path& root);

/// The settings; defaults, silently, when the file is missing or unreadable.
Settings load_settings_file();
Settings load_settings_file(const std::filesystem::path& root);
/// The settings; defaults when the file is missing; the path and the reason
/// when it exists but can't be read or parsed.
Result<Settings> load_settings_strict();
Result<Settings> load_settings_strict(const std::filesystem::path& root);
/// Writes the file through launcher.json.tmp and a rename.
Result<void> write_settings_file(const Settings& settings);
Result<void> write_settings_file(const Settings& settings, const std::filesystem::path& root);
