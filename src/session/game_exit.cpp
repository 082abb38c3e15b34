#include "session/game_exit.hpp"

Json game_exit_event(const platform::ExitStatus& status, EndAsked asked) {
    Json signal;
    Json name;
    if (status.kind == platform::ExitStatus::Kind::Signaled) {
        signal = status.value;
        // Numbers differ between hosts; the page words a signal by its name.
        if (auto known = platform::signal_name(status.value))
            name = std::string(*known);
    }
    return Json{{"code", status.code()},
                {"signal", std::move(signal)},
                {"signalName", std::move(name)},
                {"stopped", asked == EndAsked::Yes}};
}
