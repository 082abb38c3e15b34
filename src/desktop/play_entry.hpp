#pragma once
// The Play shortcut on Linux: a desktop entry that starts the packaged
// launcher with --play, and the command that makes the shortcut on each host.
#include "app/app.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The entry's file name in the desktop folder.
inline constexpr std::string_view kPlayEntryName = "play-vesperun.desktop";

/// The text of the entry; `launcher_id` + ".play" marks it as ours.
std::string play_entry(const std::filesystem::path& program, std::string_view launcher_id,
                       const std::optional<std::filesystem::path>& icon);
/// Writes the entry into `folder` (executable), replacing an earlier one of
/// ours and refusing anything else of that name; gives its path.
Result<std::filesystem::path> write_play_entry(const std::filesystem::path& folder,
                                               const std::filesystem::path& program,
                                               std::string_view launcher_id,
                                               const std::optional<std::filesystem::path>& icon);

/// The command: the Play shortcut on the desktop, for a packaged launcher only.
/// On macOS the new application also wears the game's icon when one is composed.
Result<std::string> create_play_shortcut(AppHandle& app, const Settings& settings);
