#pragma once
// Everything before the game starts, shared by the window's Play and by
// direct play: settings, install, log, the save backup and the command.
#include "app/places.hpp"
#include "session/launch_env.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

enum class PlayMode { Normal, Debug };

/// Why a launch could not be prepared; direct play turns it into an exit code.
enum class LaunchProblem { NotInstalled, LauncherProblem };

struct LaunchFailure {
    LaunchProblem kind;
    std::string text;
};

/// A launch ready to start: the command writes into the log (created empty),
/// and a debug run has its report folder and variables.
struct Launch {
    InstallInfo install;
    GameCommand game;
    std::filesystem::path log;
    std::optional<std::filesystem::path> report;
    std::optional<std::string> backup;      ///< the id of the backup made before play
    std::optional<std::string> backupError; ///< why that backup failed; play goes on
};

/// With these settings and folders: resolves the installed port, checks that
/// the game is built, prepares the log (a report folder for a debug run),
/// backs up the saves and builds the command.
std::expected<Launch, LaunchFailure> prepare_launch(const Settings& settings,
                                                    const Places& places, PlayMode mode,
                                                    uint64_t now);
