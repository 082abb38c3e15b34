#pragma once
#include "app/app_state.hpp"
#include "app/event_sink.hpp"
#include "app/executor.hpp"

/// What commands and activities reach the application through.
struct AppHandle {
    AppState& state;
    EventSink& events;
    Lifecycle& lifecycle;
    Executor& blocking; ///< the pool for slow parts of commands
};
