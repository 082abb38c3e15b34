#pragma once
// Splitting one task's items across the machine's cores. Each worker keeps
// its own scratch state (a compressor, a buffer) and takes items one at a
// time, so a large item on one core never holds up the small ones.
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

/// The workers worth starting for a task of `items` items: one per core, at
/// least one, never more than the items.
unsigned worker_count(size_t items);

/// Runs `worker` on `count` threads at once, the caller's own among them, and
/// returns when every one has returned. When a thread can't be started, the
/// ones that did (at least the caller's) do the work.
void run_workers(unsigned count, const std::function<void()>& worker);

/// Calls `work(first, end)` on bands of consecutive rows that together cover
/// rows 0 to `rows` - 1 once each, spread over up to one thread per core.
/// For loops whose rows do not depend on each other.
void for_each_band(size_t rows, const std::function<void(size_t first, size_t end)>& work);

/// A thread joined when it goes out of scope (std::jthread without the stop
/// token, which not every standard library we build with offers yet).
class JoiningThread {
  public:
    JoiningThread() = default;
    explicit JoiningThread(std::function<void()> work) : m_thread(std::move(work)) {}
    JoiningThread(JoiningThread&&) noexcept = default;
    JoiningThread& operator=(JoiningThread&& other) noexcept {
        join();
        m_thread = std::move(other.m_thread);
        return *this;
    }
    ~JoiningThread() { join(); }
    bool joinable() const { return m_thread.joinable(); }
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }

  private:
    std::thread m_thread;
};

/// Hands out the numbers 0 to `end` - 1, each once, to whichever thread asks.
class WorkQueue {
  public:
    explicit WorkQueue(size_t end) : m_end(end) {}
    std::optional<size_t> take() {
        const size_t next = m_next.fetch_add(1, std::memory_order_relaxed);
        if (next >= m_end)
            return std::nullopt;
        return next;
    }

  private:
    std::atomic<size_t> m_next{0};
    size_t m_end;
};
