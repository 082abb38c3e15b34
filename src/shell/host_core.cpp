#include "shell/host_core.hpp"

#include "settings/places.hpp"
#include "shell/page_call.hpp"
#include "shell/shared_pictures.hpp"

#include <algorithm>
#include <mutex>
#include <thread>

namespace shell {
namespace {

// Enough workers that a few slow commands (a copy check, a status with a
// large picture) never hold up the others, on any machine.
unsigned worker_count() {
    return std::max(4u, std::thread::hardware_concurrency());
}

constexpr unsigned kBlockingThreads = 8;

} // namespace

// What the application holds of its host: events and the end go to the
// toolkit while it is there; the end asked for is kept for the host.
class HostCore::Link final : public EventSink, public Lifecycle {
  public:
    explicit Link(Toolkit& toolkit) : m_toolkit(&toolkit) {}

    void detach() {
        std::lock_guard lock(m_mutex);
        m_toolkit = nullptr;
    }
    Ending ending() const {
        std::lock_guard lock(m_mutex);
        return m_ending;
    }

    void emit(std::string_view event, const Json& payload) override {
        with_toolkit([&](Toolkit& toolkit) { toolkit.emit(event, payload); });
    }
    void exit_app(int code) override { end({code, false, {}}); }
    void restart_app() override { end({0, true, {}}); }
    void restart_app_from(const std::filesystem::path& program) override {
        end({0, true, program});
    }
    void show_app_icon(std::string png) override {
        with_toolkit([&](Toolkit& toolkit) { toolkit.show_app_icon(std::move(png)); });
    }
    void run_on_main_thread(std::function<void()> work) override {
        with_toolkit([&](Toolkit& toolkit) { toolkit.run_on_main_thread(std::move(work)); });
    }

  private:
    // A restart asked once stays asked; the last code and program win.
    void end(Ending asked) {
        std::lock_guard lock(m_mutex);
        m_ending.code = asked.code;
        m_ending.restart = m_ending.restart || asked.restart;
        if (!asked.program.empty())
            m_ending.program = std::move(asked.program);
        if (m_toolkit != nullptr)
            m_toolkit->end_loop();
    }

    // Held through the toolkit's call, so `detach` returns only once no call
    // is under way; a toolkit's calls only hand work to its loop.
    void with_toolkit(const std::function<void(Toolkit&)>& work) {
        std::lock_guard lock(m_mutex);
        if (m_toolkit != nullptr)
            work(*m_toolkit);
    }

    mutable std::mutex m_mutex;
    Toolkit* m_toolkit;
    Ending m_ending;
};

HostCore::HostCore(std::vector<std::string> args, StartRequest start, Toolkit& toolkit)
    : m_args(std::move(args)), m_start(start), m_link(std::make_shared<Link>(toolkit)),
      m_app(AppHandle::create(m_link, m_link, host_places())), m_ordered(1), m_workers(worker_count()),
      m_blocking(kBlockingThreads), m_table(build_command_table()),
      m_dispatcher(m_table, m_app, m_ordered, m_workers, m_blocking) {}

HostCore::~HostCore() {
    detach();
    join();
}

void HostCore::setup() {
    m_ordered.post([app = m_app, args = m_args, start = m_start] { setup_step(app, args, start); });
}

void HostCore::call_text(std::string_view text, ShellCommands& shell, SendText send) {
    auto parsed = parse_call_text(text);
    if (!parsed) {
        send(answer_text(fail(parsed.error())));
        return;
    }
    call(*parsed, shell, text_reply(*parsed, std::move(send)));
}

void HostCore::call(const Json& call, ShellCommands& shell, Reply reply) {
    auto read = read_page_call(call);
    if (!read) {
        reply(fail(read.error()));
        return;
    }
    if (dispatch_shell_command(shell, read->cmd, read->args, reply))
        return;
    m_dispatcher.call(read->cmd, std::move(read->args), std::move(reply));
}

void HostCore::detach() {
    m_link->detach();
    m_app->state.update_cancel.store(true);
}

void HostCore::join() {
    m_ordered.join();
    m_workers.join();
    m_blocking.join();
}

Ending HostCore::ending() const {
    return m_link->ending();
}

Reply text_reply(const Json& call, SendText send, std::string before, std::string after) {
    return [held = held_pictures(call), send = std::move(send), before = std::move(before),
            after = std::move(after)](Result<Json> result) {
        const Json more = result ? share_pictures(*result, held) : Json();
        send(answer_text(result, before, after, more));
    };
}

Reply script_reply(const Json& call, SendText send) {
    const Json id = call.contains("id") ? call["id"] : Json();
    return text_reply(call, std::move(send),
                      "window.__vesperun && window.__vesperun.reply(" + json_text(id) + ", ", ");");
}

std::string event_script(std::string_view event, const Json& payload) {
    return "window.__vesperun && window.__vesperun.event(" + json_text(Json(std::string(event))) +
           ", " + json_text(payload) + ");";
}

} // namespace shell
