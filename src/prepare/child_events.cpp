#include "prepare/child_events.hpp"

#include <thread>

void forward_child(AppHandle& app, platform::Child& child, Guarded<std::optional<int32_t>>& slot,
                   const ChildEvents& events) {
    auto forward = [&app, line = events.line](platform::Fd fd, std::string prefix) {
        platform::read_lines(fd, [&](std::string text) { app.events.emit(line, prefix + text); });
    };
    std::thread(forward, std::move(child.out), std::string()).detach();
    std::thread(forward, std::move(child.err), events.err_prefix).detach();
    std::thread([&app, &slot, id = child.pid, exit = events.exit] {
        const int code = platform::wait(id);
        slot.set(std::nullopt);
        app.events.emit(exit, code);
    }).detach();
}
