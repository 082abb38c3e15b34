/*
 * Runs httplib's connection tasks on threads that are added on demand. enqueue queues a task and
 * wakes one worker. When queued tasks outnumber idle workers, it also wakes a dedicated grower
 * thread that starts one more worker per pass, up to m_max_threads. m_idle counts the workers
 * waiting for work, and one mutex guards it, the tasks and the thread list.
 */
#include "growing_queue.hpp"

GrowingTaskQueue::GrowingTaskQueue(std::size_t max_threads, std::size_t ready)
    : m_max_threads(max_threads) {
    std::lock_guard guard(m_mutex);
    // A thread counts as idle from its start.
    for (std::size_t i = 0; i < ready && i < max_threads; ++i) {
        m_threads.emplace_back([this] { work(); });
        ++m_idle;
    }
    m_grower = std::thread([this] { grow(); });
}

bool GrowingTaskQueue::short_of_threads() const {
    // Example: 3 queued tasks, 2 idle workers and 10 of 128 threads started gives true. With 2
    // tasks and 2 idle workers it gives false.
    return m_tasks.size() > m_idle && m_threads.size() < m_max_threads;
}

void GrowingTaskQueue::enqueue(std::function<void()> task) {
    std::lock_guard guard(m_mutex);
    m_tasks.push_back(std::move(task));
    m_wake.notify_one();
    if (short_of_threads())
        m_grow.notify_one();
}

void GrowingTaskQueue::grow() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The condition is checked again after each start, so 3 tasks with no idle worker bring 3
        // new workers, one per pass, while under the bound.
        m_grow.wait(lock, [&] { return m_stopping || short_of_threads(); });
        if (m_stopping)
            return;
        m_threads.emplace_back([this] { work(); });
        ++m_idle;
    }
}

void GrowingTaskQueue::shutdown() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_grow.notify_all();
    m_grower.join();
    // No thread is added once stopping: the grower has ended.
    for (auto& thread : m_threads)
        thread.join();
}

void GrowingTaskQueue::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
        --m_idle;
        // Woken by shutdown with nothing queued, the worker ends. Tasks still queued are run
        // first.
        if (m_tasks.empty()) {
            ++m_idle;
            return;
        }
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The lock is dropped while the task runs, because a connection task can last as long as
        // its connection.
        lock.unlock();
        task();
        lock.lock();
        ++m_idle;
    }
}
