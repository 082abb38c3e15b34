#pragma once
// The program a Steam shortcut starts: it opens the launcher with --play and
// --exit-with-game, so Steam sees the game running exactly as long as the
// launcher lives. On macOS the Steam kind of the Play bundle; on Linux a
// small shell script, data root/steam/play-vesperun.
#include "app/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

/// The Linux script's name in its folder.
inline constexpr std::string_view kSteamScriptName = "play-vesperun";

/// The Linux script: execs the packaged `program`; a comment line holding
/// `launcher_id` + ".steam" marks it as ours.
std::string steam_script(const std::filesystem::path& program, std::string_view launcher_id);
/// Whether the file at `script` is our Linux script for this launcher.
bool steam_script_is_ours(const std::filesystem::path& script, std::string_view launcher_id);
/// Writes the Linux script into `folder` (executable), replacing an earlier
/// one of ours and refusing anything else of that name; gives its path.
Result<std::filesystem::path> write_steam_script(const std::filesystem::path& folder,
                                                 const std::filesystem::path& program,
                                                 std::string_view launcher_id);

/// What Steam starts on this host, inside `folder` (data root/steam).
std::filesystem::path steam_play_executable(const std::filesystem::path& folder);
/// Writes this host's Steam program into `folder` for the launcher packaged
/// at `package`.
Result<void> write_steam_play(const std::filesystem::path& folder,
                              const std::filesystem::path& package, std::string_view launcher_id);
/// Deletes this host's Steam program from `folder` when it is ours; anything
/// else of that name stays.
Result<void> delete_steam_play(const std::filesystem::path& folder, std::string_view launcher_id);
