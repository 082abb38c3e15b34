#include "prepare/build_timer.hpp"

#include "prepare/build_times.hpp"

#include <chrono>

namespace {

BuildTimer::Clock steady_from_now() {
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

} // namespace

BuildTimer::BuildTimer(std::filesystem::path data, BuildRun run, Clock clock)
    : m_data(std::move(data)), m_run(run), m_clock(clock ? std::move(clock) : steady_from_now()) {}

void BuildTimer::line(std::string_view line) {
    std::lock_guard guard(m_mutex);
    m_tracker.feed(line, m_clock());
}

void BuildTimer::output_ended() {
    std::lock_guard guard(m_mutex);
    m_output_ended = true;
    record_when_over();
}

void BuildTimer::exited(int code) {
    std::lock_guard guard(m_mutex);
    m_code = code;
    record_when_over();
}

void BuildTimer::record_when_over() {
    if (!m_output_ended || !m_code)
        return;
    if (*m_code != 0 || m_run != BuildRun::Real)
        return;
    // The build itself went well; a record that can't be written only
    // leaves the next build's bar on the older weights.
    (void)record_build_times(m_data, m_tracker.durations());
}
