#pragma once
// launcher.json in the data root: the single source of truth for settings.
#include "app/result.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

/// The settings file in a data root.
std::filesystem::path settings_path(const std::filesystem::path& root);

/// The settings in data root `root`; defaults, silently, when the file is
/// missing or unreadable.
Settings load_settings_file(const std::filesystem::path& root);
/// The settings; defaults when the file is missing; the path and the reason
/// when it exists but can't be read or parsed.
Result<Settings> load_settings_strict(const std::filesystem::path& root);
/// Writes the file through launcher.json.tmp and a rename.
Result<void> write_settings_file(const Settings& settings, const std::filesystem::path& root);
/// Writes the file as the page saves it; a file there that cannot be read is
/// kept aside first (`keep_aside`), and its new name is given.
Result<std::optional<std::filesystem::path>> save_settings_file(const Settings& settings,
                                                              const std::filesystem::path& root,
                                                              uint64_t now);
/// Reads the file strictly, changes the record and writes it back; an
/// unreadable file is left as it is, with the reason.
Result<void> update_settings_file(const std::filesystem::path& root,
                                  const std::function<void(Settings&)>& change);
