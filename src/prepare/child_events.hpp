#pragma once
// A background child whose output and end the page follows through events.
#include "app/app.hpp"
#include "platform/process.hpp"

#include <memory>
#include <string>
#include <string_view>

/// Follows a child's standard output and its end beside the page.
class ChildWatch {
  public:
    virtual ~ChildWatch() = default;
    /// Each standard-output line as read, on the reader's thread.
    virtual void line(std::string_view line) = 0;
    /// After the last standard-output line.
    virtual void output_ended() = 0;
    /// The exit code (-1 for a signal), before the page hears it.
    virtual void exited(int code) = 0;
};

struct ChildEvents {
    const char* line;                            ///< event for each output line
    std::string err_prefix;                      ///< put before each standard-error line
    const char* exit;                            ///< event for the exit code (-1 for a signal)
    std::shared_ptr<ChildWatch> watch = nullptr; ///< also sees the output and the end, if set
};

/// The member of the shared state that records such a child.
using ChildSlot = Guarded<std::optional<int32_t>> AppState::*;

/// Starts two readers and a waiter for a child started with piped output and
/// recorded in `slot`. The waiter clears the slot before it sends the exit
/// event. When a thread cannot start, the child is ended and reaped, the slot
/// cleared, and the error given.
Result<void> forward_child(AppHandle& app, platform::Child& child, ChildSlot slot,
                           const ChildEvents& events);
