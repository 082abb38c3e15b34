// The window's main-thread queue: work runs in order on the main thread while
// the loop runs; once the loop has ended, a worker waiting for the main
// thread is told at once instead of keeping the program alive forever.
#include "app/main_thread.hpp"
#include "shell/main_queue.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

using shell::MainQueue;

namespace {

// A native loop that runs its callbacks only when told, or never.
struct FakeLoop {
    std::mutex mutex;
    std::vector<std::function<void()>> callbacks;

    MainQueue::NativePost poster() {
        return [this](std::function<void()> callback) {
            std::lock_guard lock(mutex);
            callbacks.push_back(std::move(callback));
        };
    }
    void run() {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(callbacks);
        }
        for (auto& callback : now)
            callback();
    }
    size_t waiting() {
        std::lock_guard lock(mutex);
        return callbacks.size();
    }
};

struct QueueLifecycle final : Lifecycle {
    explicit QueueLifecycle(std::shared_ptr<MainQueue> queue) : queue(std::move(queue)) {}
    void exit_app(int) override {}
    void restart_app() override {}
    void run_on_main_thread(std::function<void()> work) override { queue->post(std::move(work)); }
    std::shared_ptr<MainQueue> queue;
};

} // namespace

TEST(MainQueue, RunsWorkInOrderWithOneWakePerBatch) {
    FakeLoop loop;
    auto queue = MainQueue::create(loop.poster());
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i)
        queue->post([&ran, i] { ran.push_back(i); });
    EXPECT_EQ(loop.waiting(), 1u);
    loop.run();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    queue->post([&ran] { ran.push_back(3); });
    loop.run();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
}

// The loop has ended: a worker already waiting and one that asks later both
// get their answer, an error, without the main thread ever running again.
TEST(MainQueue, ClosingAnswersEveryWaiterWithoutTheLoop) {
    FakeLoop loop;
    auto queue = MainQueue::create(loop.poster());
    QueueLifecycle lifecycle(queue);
    bool ran = false;
    auto early = std::async(std::launch::async, [&] {
        return wait_on_main_thread<int>(lifecycle, [&]() -> Result<int> {
            ran = true;
            return 1;
        });
    });
    while (loop.waiting() == 0)
        std::this_thread::yield();
    queue->close();
    const auto first = early.get();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), "the window closed before it could do this");

    const auto late = wait_on_main_thread<int>(lifecycle, [] { return Result<int>(2); });
    ASSERT_FALSE(late);
    loop.run(); // a wake the native loop still runs finds nothing
    EXPECT_FALSE(ran);
    EXPECT_TRUE(queue->closed());
}
