#pragma once
// The progress of an update install, as the page receives it.
#include "app/json.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

/// Payload of the "update-progress" event.
struct Progress {
    uint64_t downloaded = 0;
    std::optional<uint64_t> total; ///< the announced size, when there was one
    std::string phase;             ///< "download" or "install"
};

Json to_json(const Progress& progress);

/// Decides which received chunks are worth an event: the first, then one
/// when at least 100 ms have passed since the last event, and the chunk that
/// completes the announced total.
class ProgressThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{100};

    bool should_emit(uint64_t downloaded, std::optional<uint64_t> total, Clock::time_point now);

  private:
    std::optional<Clock::time_point> m_last;
    bool m_completed = false;
};
