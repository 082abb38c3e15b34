#pragma once
// Preparing the game without a window: check the copy, run the build script,
// print progress lines, end with an exit code.
#include "app/places.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"
#include "prepare/outcome.hpp"
#include "prepare/progress_lines.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The install folder: the setting when it already holds a build, else data
/// root `data` + "install".
std::filesystem::path install_out(std::string_view install_dir_setting,
                                  const std::filesystem::path& data);
std::filesystem::path install_log_path(const std::filesystem::path& data);

/// The whole run with the settings as read at its start (or why they could
/// not be read) and these folders; nothing on success or the failure kind.
std::optional<PrepareFailure> run_prepare(const std::optional<std::string>& game,
                                          const Result<Settings>& settings, const Places& places);
/// `run_prepare` with its closing line; gives the process's exit code.
int prepare_main(const std::optional<std::string>& game, const Result<Settings>& settings,
                 const Places& places);
