/*
 * Fans events out to listening streams. emit formats one server-sent-event frame and appends it to
 * every joined client's queue, and each stream's thread drains its own queue with take. Clients
 * live in a std::list, so the iterator that join hands out stays valid while others join and
 * leave. stop wakes every waiter and makes stopping report true.
 */
#include "event_hub.hpp"

void EventHub::emit(std::string_view event, const Json& payload) {
    // The frame is built before the lock is taken, so the lock is held only for the appends.
    const std::string frame =
        "event: " + std::string(event) + "\ndata: " + json_text(payload) + "\n\n";
    std::lock_guard guard(m_mutex);
    for (auto& client : m_clients)
        client.pending.push_back(frame);
    m_wake.notify_all();
}

std::optional<EventHub::ClientRef> EventHub::join() {
    std::lock_guard guard(m_mutex);
    if (m_clients.size() >= kMaxListeners)
        return std::nullopt;
    auto client = m_clients.emplace(m_clients.end());
    client->pending.push_back(": connected\n\n");
    return client;
}

void EventHub::leave(ClientRef client) {
    std::lock_guard guard(m_mutex);
    m_clients.erase(client);
}

std::string EventHub::take(ClientRef client, std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    // Returns as soon as frames arrive or stop is called. On timeout the result is an empty
    // string.
    m_wake.wait_for(lock, wait, [&] { return m_stopping || !client->pending.empty(); });
    std::string out;
    for (auto& frame : client->pending)
        out += frame;
    client->pending.clear();
    return out;
}

void EventHub::stop() {
    std::lock_guard guard(m_mutex);
    m_stopping = true;
    m_wake.notify_all();
}

bool EventHub::stopping() {
    std::lock_guard guard(m_mutex);
    return m_stopping;
}
