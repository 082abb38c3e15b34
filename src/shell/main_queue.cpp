#include "shell/main_queue.hpp"

#include <utility>

namespace shell {

std::shared_ptr<MainQueue> MainQueue::create(NativePost post_native) {
    return std::shared_ptr<MainQueue>(new MainQueue(std::move(post_native)));
}

void MainQueue::post(std::function<void()> work) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_pending.push_back(std::move(work));
            wake = !std::exchange(m_wake_sent, true);
        }
    }
    // Work refused by a closed queue is destroyed here, outside the lock: a
    // waiter's promise breaks and it goes on.
    work = nullptr;
    if (!wake)
        return;
    // The native callback holds the queue only weakly: one the loop never
    // runs keeps nothing alive.
    m_post_native([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->run_pending();
    });
}

void MainQueue::run_pending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        m_wake_sent = false;
        batch.swap(m_pending);
    }
    for (auto& work : batch)
        work();
}

void MainQueue::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        dropped.swap(m_pending);
    }
}

bool MainQueue::closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace shell
