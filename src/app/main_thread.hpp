#pragma once
// Work that must run on the window's main thread (AppKit's rule for icons),
// asked for from a worker that waits for its answer.
#include "app/event_sink.hpp"
#include "app/result.hpp"

#include <functional>
#include <future>
#include <memory>

/// Runs `work` through `lifecycle.run_on_main_thread` and waits for its
/// result. Work the window drops unrun (it has closed) gives an error. Never
/// call it from the main thread itself: the work would wait behind its caller.
template <class T>
Result<T> wait_on_main_thread(Lifecycle& lifecycle, std::function<Result<T>()> work) {
    auto answer = std::make_shared<std::promise<Result<T>>>();
    auto result = answer->get_future();
    // The work alone holds the promise, so work dropped unrun breaks it.
    lifecycle.run_on_main_thread(
        [answer = std::move(answer), work = std::move(work)] { answer->set_value(work()); });
    try {
        return result.get();
    } catch (const std::future_error&) {
        return fail("the window closed before it could do this");
    }
}
