#pragma once
// Work handed to the window's main thread from anywhere. The main thread runs
// it in order while the window's event loop runs. Once the loop has ended the
// queue is closed: what still waits is dropped unrun, and so is whatever
// comes later, at once, by the thread that hands it in. A worker that waits
// for the main thread's answer (wait_on_main_thread) is told so at once
// instead of waiting forever with the process alive and no window, and the
// shell can join its pools.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace shell {

class MainQueue final : public std::enable_shared_from_this<MainQueue> {
  public:
    /// `post_native` hands a callback to the native event loop (GTK's idle
    /// sources, the main dispatch queue); it may be dropped unrun.
    using NativePost = std::function<void(std::function<void()>)>;

    static std::shared_ptr<MainQueue> create(NativePost post_native);

    /// Any thread: runs `work` on the main thread later, or drops it now when closed.
    void post(std::function<void()> work);
    /// Main thread, once the event loop has ended: drops what waits and
    /// everything posted from now on.
    void close();
    bool closed() const;

  private:
    explicit MainQueue(NativePost post_native) : m_post_native(std::move(post_native)) {}
    void run_pending();

    NativePost m_post_native;
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending; ///< guarded by m_mutex
    bool m_wake_sent = false;                    ///< guarded by m_mutex
    bool m_closed = false;                       ///< guarded by m_mutex
};

} // namespace shell
