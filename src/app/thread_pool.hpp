#pragma once
// A fixed set of threads taking work from one queue. With zero threads, work
// runs inline on the caller's thread, which keeps tests deterministic.
#include "app/executor.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class ThreadPool final : public Executor {
  public:
    explicit ThreadPool(unsigned threads);
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(std::function<void()> work) override;
    /// Runs what is queued, then stops the threads; later posts run inline.
    void join();

  private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};
