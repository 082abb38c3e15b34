#include "app/activity.hpp"

#include <system_error>
#include <thread>

Result<void> start_activity(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return {};
    } catch (const std::system_error& e) {
        return fail(std::string("couldn't start a background task: ") + e.what());
    }
}
