#include "growing_queue.hpp"

void GrowingTaskQueue::enqueue(std::function<void()> task) {
    std::lock_guard guard(m_mutex);
    m_tasks.push_back(std::move(task));
    if (m_tasks.size() > m_idle && m_threads.size() < m_max_threads)
        m_threads.emplace_back([this] { work(); });
    m_wake.notify_one();
}

void GrowingTaskQueue::shutdown() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // No thread is added once stopping: enqueue runs only on the listening
    // thread, which has stopped before it shuts the queue down.
    for (auto& thread : m_threads)
        thread.join();
}

void GrowingTaskQueue::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
        --m_idle;
        if (m_tasks.empty())
            return;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}
