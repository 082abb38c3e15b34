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

/// Starts two readers and a waiter for a child started with piped output.
/// The waiter clears `slot` before it sends the exit event.
void forward_child(AppHandle& app, platform::Child& child, Guarded<std::optional<int32_t>>& slot,
                   const ChildEvents& events);
