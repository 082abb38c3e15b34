#pragma once
#include <functional>

/// Somewhere work can be posted to run later (the main loop or a pool).
class Executor {
  public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> work) = 0;
};
