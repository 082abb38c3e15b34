#pragma once
// The server's task queue. httplib runs each connection as one task for as
// long as the connection lives, and an event stream lives as long as its
// page, so a fixed pool is used up by listeners and commands wait forever.
// This queue keeps a few threads ready and starts another whenever a task
// would otherwise wait, up to a bound well above the number of listeners the
// bridge accepts. Threads are started by a thread of the queue's own, never
// by the accepting thread that hands tasks in: a burst of connections is
// accepted as fast as it arrives.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class GrowingTaskQueue final : public httplib::TaskQueue {
  public:
    /// Starts `ready` threads at once (at most `max_threads`).
    GrowingTaskQueue(std::size_t max_threads, std::size_t ready);

    void enqueue(std::function<void()> task) override;
    /// Runs what is queued, then joins every thread.
    void shutdown() override;

  private:
    void work();
    void grow();
    /// With the lock held: whether a task waits with no idle thread for it.
    bool short_of_threads() const;

    const std::size_t m_max_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_grow; ///< wakes the grower
    std::thread m_grower;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};
