/*
 * Tracks one game process through idle, starting, running and stopping, together with its pid, log
 * and report folder, all under m_mutex. A start runs begin_start then started or start_failed, a
 * stop goes through begin_stop, and the process's waiter calls ended. An IdleHold taken while idle
 * makes begin_start wait until every hold is released. A second mutex makes ended wait for any
 * with_live_report work, so the report is never marked dead while that work runs.
 */
#include "app/game_life.hpp"

#include <algorithm>

namespace fs = std::filesystem;

std::string_view phase_name(GamePhase phase) {
    switch (phase) {
    case GamePhase::Idle:
        return "idle";
    case GamePhase::Starting:
        return "starting";
    case GamePhase::Running:
        return "running";
    case GamePhase::Stopping:
        return "stopping";
    }
    // Reached only for a value outside the enumerators.
    return "idle";
}

GameView GameLife::view() const {
    std::lock_guard lock(m_mutex);
    return {m_phase, m_pid, m_log, m_report};
}

bool GameLife::busy() const {
    std::lock_guard lock(m_mutex);
    return m_phase != GamePhase::Idle;
}

bool GameLife::begin_start() {
    std::unique_lock lock(m_mutex);
    // Waits for the hold count to reach zero before reading the phase.
    m_holds_gone.wait(lock, [this] { return m_holds == 0; });
    if (m_phase != GamePhase::Idle)
        return false;
    m_phase = GamePhase::Starting;
    m_stop_asked = false;
    return true;
}

bool GameLife::started(int32_t pid, fs::path log, std::optional<fs::path> report) {
    std::lock_guard lock(m_mutex);
    m_pid = pid;
    m_log = std::move(log);
    if (report)
        m_report = ReportSession{std::move(*report), true};
    // A stop asked during Starting moves straight to Stopping, and the true result tells the
    // caller to stop the process it just started.
    m_phase = m_stop_asked ? GamePhase::Stopping : GamePhase::Running;
    return std::exchange(m_stop_asked, false);
}

void GameLife::start_failed() {
    std::lock_guard lock(m_mutex);
    m_phase = GamePhase::Idle;
    m_stop_asked = false;
}

std::optional<GameLife::StopTarget> GameLife::begin_stop() {
    std::lock_guard lock(m_mutex);
    // No pid exists yet, so the stop is only recorded for started to report.
    if (m_phase == GamePhase::Starting) {
        m_stop_asked = true;
        return std::nullopt;
    }
    if (!m_pid || (m_phase != GamePhase::Running && m_phase != GamePhase::Stopping))
        return std::nullopt;
    m_phase = GamePhase::Stopping;
    StopTarget target{*m_pid, std::nullopt};
    if (m_report && m_report->live)
        target.report = m_report->folder;
    return target;
}

bool GameLife::ended() {
    // scoped_lock takes both mutexes without deadlocking against with_live_report, which takes
    // them in this order.
    std::scoped_lock lock(m_report_mutex, m_mutex);
    const bool asked = m_phase == GamePhase::Stopping;
    m_phase = GamePhase::Idle;
    m_pid.reset();
    if (m_report)
        m_report->live = false;
    return asked;
}

std::optional<GameLife::IdleHold> GameLife::hold_idle() {
    std::lock_guard lock(m_mutex);
    if (m_phase != GamePhase::Idle)
        return std::nullopt;
    ++m_holds;
    return IdleHold(*this);
}

void GameLife::release_hold() {
    {
        std::lock_guard lock(m_mutex);
        --m_holds;
    }
    m_holds_gone.notify_all();
}

bool GameLife::with_live_report(const std::function<void(const fs::path&)>& work) {
    std::lock_guard report_lock(m_report_mutex);
    fs::path folder;
    {
        std::lock_guard lock(m_mutex);
        if (m_phase == GamePhase::Idle || !m_report || !m_report->live)
            return false;
        folder = m_report->folder;
    }
    // The work runs with only the report mutex held, so view and busy are not blocked while it
    // runs.
    work(folder);
    return true;
}

bool GameLife::report_live(const fs::path& folder) const {
    std::lock_guard lock(m_mutex);
    // Compares the paths element by element.
    return m_report && m_report->live && std::ranges::equal(m_report->folder, folder);
}

void GameLife::assume_running(int32_t pid, std::optional<ReportSession> report) {
    std::lock_guard lock(m_mutex);
    m_phase = GamePhase::Running;
    m_pid = pid;
    // With no report given, the current one is kept.
    if (report)
        m_report = std::move(report);
}

void GameLife::assume_ended(std::optional<fs::path> log, std::optional<ReportSession> report) {
    std::lock_guard lock(m_mutex);
    m_phase = GamePhase::Idle;
    m_pid.reset();
    m_log = std::move(log);
    // Log and report are replaced even when given as nothing.
    m_report = std::move(report);
}
