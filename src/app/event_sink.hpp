#pragma once
#include "app/json.hpp"

#include <functional>
#include <string>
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
    /// Shows the PNG as the application's own icon, or the default icon when
    /// the bytes are empty. May be called from any thread; without a window
    /// there is nothing to change.
    virtual void show_app_icon(std::string png) { (void)png; }
    /// Runs the work on the thread that owns the window system (AppKit asks
    /// for it), later; work that finds the window gone is dropped without
    /// running. Without a window there is no such thread and it runs at once.
    virtual void run_on_main_thread(std::function<void()> work) { work(); }
};
