#pragma once
// A value behind its own mutex, reachable only through a short-lived accessor.
#include <mutex>
#include <utility>

template <class T> class Guarded {
  public:
    class Access {
      public:
        Access(std::mutex& mutex, T& value) : m_lock(mutex), m_value(value) {}
        T& operator*() { return m_value; }
        T* operator->() { return &m_value; }
        /// Gives the lock up early; the accessor must not be used afterwards.
        void release() { m_lock.unlock(); }

      private:
        std::unique_lock<std::mutex> m_lock;
        T& m_value;
    };

    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}

    /// Holds the lock for as long as the accessor lives.
    Access lock() { return Access(m_mutex, m_value); }

    /// A copy of the value, taken under the lock.
    T get() {
        std::lock_guard guard(m_mutex);
        return m_value;
    }

    void set(T value) {
        std::lock_guard guard(m_mutex);
        m_value = std::move(value);
    }

    /// Replaces the value and gives the old one, in one locked step.
    T exchange(T value) {
        std::lock_guard guard(m_mutex);
        return std::exchange(m_value, std::move(value));
    }

  private:
    std::mutex m_mutex;
    T m_value{};
};
