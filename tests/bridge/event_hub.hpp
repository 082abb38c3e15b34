#pragma once
// The test bridge's event streams: one queue of frames per listening page.
#include "app/event_sink.hpp"
#include "app/json.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>

class EventHub final : public EventSink {
  public:
    struct Client {
        std::deque<std::string> pending;
    };
    using ClientRef = std::list<Client>::iterator;

    /// Listeners beyond this are refused, so streams cannot take every thread.
    static constexpr std::size_t kMaxListeners = 128;

    /// Frames every listener's queue with the event.
    void emit(std::string_view event, const Json& payload) override;

    /// A new listener, or nothing when kMaxListeners are already listening.
    /// Its stream opens with a comment, so the listener knows it is connected
    /// before any event is sent.
    std::optional<ClientRef> join();
    void leave(ClientRef client);

    /// Waits up to `wait` for frames; gives what is pending (maybe nothing).
    std::string take(ClientRef client, std::chrono::milliseconds wait);

    /// Wakes every listener and makes them end their streams.
    void stop();
    bool stopping();

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<Client> m_clients;
    bool m_stopping = false;
};
