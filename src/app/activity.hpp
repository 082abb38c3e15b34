#pragma once
// Background activities: threads that run on their own after the command that
// started them has answered.
#include "app/result.hpp"

#include <functional>

/// Starts the work on a thread of its own; the error text when the system
/// cannot start one (then the work never runs).
Result<void> start_activity(std::function<void()> work);
