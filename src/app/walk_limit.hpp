#pragma once
// How much of a folder tree from outside one walk may visit. A pack or cache
// folder can hold a link loop or millions of entries; a walk that runs out of
// entries or time stops where it is, and what it counted is a lower bound.
#include <chrono>
#include <cstdint>

class WalkLimit {
  public:
    using Clock = std::chrono::steady_clock;

    WalkLimit(uint64_t max_entries, Clock::duration max_time)
        : m_left(max_entries), m_deadline(Clock::now() + max_time) {}

    /// Takes one entry; false once the entries or the time are used up, and
    /// from then on.
    bool take() {
        if (m_exhausted || m_left == 0 || Clock::now() >= m_deadline) {
            m_exhausted = true;
            return false;
        }
        --m_left;
        return true;
    }

    /// Whether the walk was cut short.
    bool exhausted() const { return m_exhausted; }

  private:
    uint64_t m_left;
    Clock::time_point m_deadline;
    bool m_exhausted = false;
};
