#pragma once
// The application as commands and activities reach it. It is owned through a
// shared pointer: an activity that outlives its command (a game's waiter, an
// output reader) keeps its own copy, so nothing it touches goes away under it.
#include "app/app_state.hpp"
#include "app/event_sink.hpp"
#include "app/places.hpp"

#include <memory>

class AppHandle : public std::enable_shared_from_this<AppHandle> {
    struct Token {};
    std::shared_ptr<EventSink> m_events;
    std::shared_ptr<Lifecycle> m_lifecycle;

  public:
    /// `places` are the folders its commands touch, found once by the host.
    static std::shared_ptr<AppHandle> create(std::shared_ptr<EventSink> events,
                                             std::shared_ptr<Lifecycle> lifecycle,
                                             Places places) {
        return std::make_shared<AppHandle>(Token{}, std::move(events), std::move(lifecycle),
                                           std::move(places));
    }
    AppHandle(Token, std::shared_ptr<EventSink> events, std::shared_ptr<Lifecycle> lifecycle,
              Places places)
        : m_events(std::move(events)), m_lifecycle(std::move(lifecycle)), events(*m_events),
          lifecycle(*m_lifecycle), places(std::move(places)) {}
    AppHandle(const AppHandle&) = delete;
    AppHandle& operator=(const AppHandle&) = delete;

    AppState state;
    EventSink& events;
    Lifecycle& lifecycle;
    const Places places;
};

using AppPtr = std::shared_ptr<AppHandle>;
