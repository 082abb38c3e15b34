/*
 * Turns install progress into JSON for the page and limits how often download events are sent.
 */
#include "update/progress.hpp"

Json to_json(const Progress& progress) {
    return Json{
        {"downloaded", progress.downloaded},
        {"total", progress.total ? Json(*progress.total) : Json()},
        {"phase", progress.phase},
    };
}

bool ProgressThrottle::should_emit(uint64_t downloaded, std::optional<uint64_t> total,
                                   Clock::time_point now) {
    // Reaching the announced total passes at once, but only the first time; later chunks fall back
    // to the interval.
    const bool completes = total && downloaded >= *total && !m_completed;
    if (completes)
        m_completed = true;
    if (m_last && !completes && now - *m_last < kInterval)
        return false;
    m_last = now;
    return true;
}
