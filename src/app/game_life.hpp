#pragma once
// The game's life in this launcher, one object with one lock and explicit
// phases:
//
//   Idle --begin_start--> Starting --started--> Running --begin_stop--> Stopping
//     ^                      |                     |                        |
//     +----- start_failed ---+                     +---------- ended -------+
//
// A stop asked while the game is starting is kept and carried out as soon as
// the game has a process. Work that must not overlap a start (changing saves,
// clearing the shader cache) holds the life idle for its length; a start
// waits for it, and such work is refused while the game starts or runs.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

enum class GamePhase { Idle, Starting, Running, Stopping };

/// "idle", "starting", "running", "stopping".
std::string_view phase_name(GamePhase phase);

/// The debug report of the last game started in debug mode.
struct ReportSession {
    std::filesystem::path folder;
    bool live = false; ///< true while that game runs
};

/// What the game's life looks like at one moment.
struct GameView {
    GamePhase phase = GamePhase::Idle;
    std::optional<int32_t> pid;             ///< while running or stopping
    std::optional<std::filesystem::path> log; ///< the last start's log
    std::optional<ReportSession> report;    ///< the last debug start's report
    /// True from the start of a start until the game has ended.
    bool busy() const { return phase != GamePhase::Idle; }
};

class GameLife {
  public:
    class IdleHold;

    GameView view() const;
    /// True from the start of a start until the game has ended.
    bool busy() const;

    /// Idle -> Starting, once no idle hold is left (waiting for them); false
    /// when the game is starting or running already.
    bool begin_start();
    /// Starting -> Running with the game's process, its log and, for a debug
    /// run, its live report. True when a stop was asked during the start:
    /// the caller ends the game now (and the phase is Stopping).
    bool started(int32_t pid, std::filesystem::path log,
                 std::optional<std::filesystem::path> report);
    /// Starting -> Idle: the game did not start.
    void start_failed();
    /// Running -> Stopping: the process to end and the live report, if any.
    /// Starting: the stop is kept for `started`. Otherwise nothing runs.
    struct StopTarget {
        int32_t pid;
        std::optional<std::filesystem::path> report;
    };
    std::optional<StopTarget> begin_stop();
    /// Running or Stopping -> Idle once the process has ended; its report is
    /// no longer live. True when the end was asked for (it was Stopping).
    bool ended();

    /// Keeps the life idle while the hold lives; none when the game is
    /// starting or running.
    std::optional<IdleHold> hold_idle();

    /// Runs `work` with the live report's folder, the phase not moving in the
    /// meantime past the report's end; false when no debug run is live.
    bool with_live_report(const std::function<void(const std::filesystem::path&)>& work);
    /// True while `folder` is the live report.
    bool report_live(const std::filesystem::path& folder) const;

    /// For tests: the life as if a game were running with this process.
    void assume_running(int32_t pid, std::optional<ReportSession> report = std::nullopt);
    /// For tests: the log and report of an earlier start, the phase idle.
    void assume_ended(std::optional<std::filesystem::path> log,
                      std::optional<ReportSession> report = std::nullopt);

  private:
    void release_hold();

    mutable std::mutex m_mutex;
    std::condition_variable m_holds_gone;
    std::mutex m_report_mutex; ///< taken before m_mutex, never after
    GamePhase m_phase = GamePhase::Idle;
    std::optional<int32_t> m_pid;
    std::optional<std::filesystem::path> m_log;
    std::optional<ReportSession> m_report;
    bool m_stop_asked = false;
    int m_holds = 0;
};

class GameLife::IdleHold {
  public:
    explicit IdleHold(GameLife& life) : m_life(&life) {}
    IdleHold(IdleHold&& other) noexcept : m_life(std::exchange(other.m_life, nullptr)) {}
    IdleHold& operator=(IdleHold&&) = delete;
    ~IdleHold() {
        if (m_life != nullptr)
            m_life->release_hold();
    }

  private:
    GameLife* m_life;
};
