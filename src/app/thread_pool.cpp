/*
 * Runs posted work on a fixed set of worker threads that share one mutex-guarded queue, or inline
 * when there are no threads or the pool is stopping. Workers sleep on one condition variable until
 * work arrives or join sets m_stopping.
 */
#include "app/thread_pool.hpp"

ThreadPool::ThreadPool(unsigned threads) {
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

ThreadPool::~ThreadPool() {
    join();
}

void ThreadPool::post(std::function<void()> work) {
    {
        std::lock_guard guard(m_mutex);
        // Once the pool is stopping, work runs on the poster's thread rather than sitting in a
        // queue that no worker would drain.
        if (!m_threads.empty() && !m_stopping) {
            m_queue.push_back(std::move(work));
            m_wake.notify_one();
            return;
        }
    }
    // Runs outside the lock, so the work may post further work without deadlocking.
    work();
}

void ThreadPool::join() {
    {
        std::lock_guard guard(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) {
        // A join called from inside a worker cannot join that worker's own thread, so that thread
        // is detached instead.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else if (thread.joinable())
            thread.detach();
    }
}

void ThreadPool::run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // A worker exits only when it is stopping and the queue is empty, so queued work is
            // drained first.
            if (m_queue.empty())
                return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
    }
}
