#pragma once
// A background child whose output and end the page follows through events.
#include "app/app.hpp"
#include "platform/process.hpp"

#include <string>

struct ChildEvents {
    const char* line;       ///< event for each output line
    std::string err_prefix; ///< put before each standard-error line
    const char* exit;       ///< event for the exit code (-1 for a signal)
};

/// The member of the shared state that records such a child.
using ChildSlot = Guarded<std::optional<int32_t>> AppState::*;

/// Starts two readers and a waiter for a child started with piped output and
/// recorded in `slot`. The waiter clears the slot before it sends the exit
/// event. When a thread cannot start, the child is ended and reaped, the slot
/// cleared, and the error given.
Result<void> forward_child(AppHandle& app, platform::Child& child, ChildSlot slot,
                           const ChildEvents& events);
