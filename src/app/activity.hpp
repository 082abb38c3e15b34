#pragma once
// Background activities: threads that run on their own after the command that
// started them has answered.
#include "app/result.hpp"

#include <functional>
#include <string>

/// Starts the work on a thread of its own; the error text when the system
/// cannot start one (then the work never runs).
Result<void> start_activity(std::function<void()> work);

/// While it lives, every activity start fails with this text, as when the
/// system has no threads left; tests use it to check what a failed start
/// leaves behind.
class FailActivityStarts {
  public:
    explicit FailActivityStarts(std::string text);
    ~FailActivityStarts();
    FailActivityStarts(const FailActivityStarts&) = delete;
    FailActivityStarts& operator=(const FailActivityStarts&) = delete;
};
