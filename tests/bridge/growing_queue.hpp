#pragma once
// The server's task queue. httplib runs each connection as one task for as
// long as the connection lives, and an event stream lives as long as its
// page, so a fixed pool is used up by listeners and commands wait forever.
// This queue starts another thread whenever a task would otherwise wait, up
// to a bound well above the number of listeners the bridge accepts.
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
    explicit GrowingTaskQueue(std::size_t max_threads) : m_max_threads(max_threads) {}

    void enqueue(std::function<void()> task) override;
    /// Runs what is queued, then joins every thread.
    void shutdown() override;

  private:
    void work();

    const std::size_t m_max_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};
