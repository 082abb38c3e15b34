/*
 * Hands a piped child over to background activities. One activity per output stream turns each
 * line into an event; a third waits for the exit, clears the state slot, tells the watch and sends
 * the exit event. Each activity captures the app through a shared pointer, which keeps the app
 * alive while they run.
 */
#include "prepare/child_events.hpp"

#include "app/activity.hpp"

#include <csignal>

namespace {

Result<void> forward_lines(const AppPtr& app, platform::Fd fd, const char* event,
                           std::string prefix, std::shared_ptr<ChildWatch> watch) {
    // The descriptor moves into a shared pointer, so it lives as long as the activity's closure
    // and any copies of it.
    auto owned = std::make_shared<platform::Fd>(std::move(fd));
    return start_activity([app, owned, event, prefix = std::move(prefix), watch] {
        platform::read_lines(*owned, [&](std::string text) {
            if (watch)
                watch->line(text);
            app->events.emit(event, prefix + text);
        });
        if (watch)
            watch->output_ended();
    });
}

} // namespace

Result<void> forward_child(AppHandle& app, platform::Child& child, ChildSlot slot,
                           const ChildEvents& events) {
    const AppPtr owner = app.shared_from_this();
    const int32_t pid = child.pid;
    auto started =
        forward_lines(owner, std::move(child.out), events.line, std::string(), events.watch);
    // Standard error gets the prefix and no watch, so the watch sees only standard-output lines
    // and a single output_ended.
    if (started)
        started =
            forward_lines(owner, std::move(child.err), events.line, events.err_prefix, nullptr);
    if (started)
        started = start_activity([owner, slot, pid, exit = events.exit, watch = events.watch] {
            const int code = platform::wait(pid);
            (owner->state.*slot).set(std::nullopt);
            if (watch)
                watch->exited(code);
            owner->events.emit(exit, code);
        });
    if (started)
        return {};
    // When any activity could not start, the child's tree and then the child itself are killed and
    // reaped here before the error is returned.
    platform::kill_tree(pid);
    ::kill(pid, SIGKILL);
    platform::wait(pid);
    (app.state.*slot).set(std::nullopt);
    return started;
}
