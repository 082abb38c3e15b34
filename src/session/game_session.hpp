#pragma once
// The game's life: start (normal or debug), follow, stop, and its log.
#include "app/app.hpp"
#include "app/json.hpp"
#include "app/result.hpp"
#include "platform/process.hpp"
#include "session/launch.hpp"

#include <filesystem>
#include <optional>
#include <string>

struct PlayStarted {
    std::string log;
    std::optional<std::string> backup;
    std::optional<std::string> backupError;
    std::optional<std::string> report;
};
Json to_json(const PlayStarted& started);

/// Starts the game through the port's start script, its output in a log, and
/// a waiter that tells the page when it ends.
Result<PlayStarted> play(AppHandle& app, const Settings& settings, PlayMode mode);
/// Asks the game's process group to end; the waiter notices the end.
void stop_game(AppState& state);

struct GameLog {
    std::string path;
    bool exists = false;
    uint64_t size = 0;
    uint64_t modified = 0;
    std::string text;
    bool truncated = false;
};
Json to_json(const GameLog& log);

/// The tail of the last started game's log (512 KiB without a limit; the
/// limit is kept between 4 KiB and 8 MiB). The limit bounds both the bytes
/// read and the text's size in the JSON answer, where control characters
/// and invalid bytes take more than one byte each.
Result<GameLog> read_game_log(AppState& state, const std::filesystem::path& data,
                              std::optional<double> max_bytes);
/// The log of the last start, or the normal run's log in the data root
/// `data` before any start.
std::filesystem::path game_log_path(AppState& state, const std::filesystem::path& data);
/// {"game": log path, "saves": game data root}.
Json log_paths(AppState& state, const Settings& settings, const std::filesystem::path& data);
