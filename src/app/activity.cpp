/*
 * Runs work on detached threads unless a refusal text is set, in which case every start fails with
 * that text and the work is dropped. A FailActivityStarts object sets the refusal for its
 * lifetime, and g_mutex guards it, so a refusal set on one thread reaches starts on any thread.
 */
#include "app/activity.hpp"

#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

std::mutex g_mutex;
std::optional<std::string> g_refusal;

std::optional<std::string> refusal() {
    std::lock_guard guard(g_mutex);
    return g_refusal;
}

} // namespace

Result<void> start_activity(std::function<void()> work) {
    if (auto text = refusal())
        return fail("couldn't start a background task: " + *text);
    try {
        // Detaching lets the thread outlive this call and the command that asked for it. A
        // std::system_error from thread creation is turned into a failure result instead of
        // escaping.
        std::thread(std::move(work)).detach();
        return {};
    } catch (const std::system_error& e) {
        return fail(std::string("couldn't start a background task: ") + e.what());
    }
}

FailActivityStarts::FailActivityStarts(std::string text) {
    std::lock_guard guard(g_mutex);
    g_refusal = std::move(text);
}

FailActivityStarts::~FailActivityStarts() {
    std::lock_guard guard(g_mutex);
    g_refusal.reset();
}
