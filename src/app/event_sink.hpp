#pragma once
#include "app/json.hpp"

#include <string_view>

/// Where events for the page go. Any thread may emit; an event nobody listens
/// to is dropped.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

/// What a windowed launcher can do to itself.
class Lifecycle {
  public:
    virtual ~Lifecycle() = default;
    /// Ends the application with an exit code (the game's waiter uses it).
    virtual void exit_app(int code) = 0;
    /// Starts a fresh copy of the launcher and ends this one.
    virtual void restart_app() = 0;
};
