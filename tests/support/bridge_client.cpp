// The client side of the loopback test bridge, for the integration tests.
#include "app/text.hpp"
#include "support/http_client.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Shared between the Bridge and its listener thread by shared_ptr, so the thread's copy keeps it
// alive. The mutex guards events, taken and connected; `taken` is the index past the last event
// handed out by wait_event; `stop` is an atomic because the destructor sets it without the lock.
struct Bridge::EventLog {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::pair<std::string, Json>> events;
    size_t taken = 0;
    bool connected = false;
    std::atomic<bool> stop{false};
};

namespace {

// The events whose frames are complete in `pending`, taken out of it;
// comments are passed over.
std::vector<std::pair<std::string, Json>> take_frames(std::string& pending) {
    // Each frame ends at a blank line. A trailing partial frame stays in `pending` for the next
    // chunk: "event: a\ndata: 1\n\nevent: b" yields event a and leaves "event: b".
    std::vector<std::pair<std::string, Json>> events;
    for (size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
        const std::string frame = pending.substr(0, end);
        pending.erase(0, end + 2);
        std::string name, data_text;
        for (std::string_view line : split(frame, '\n')) {
            if (line.starts_with("event: "))
                name = line.substr(7);
            else if (line.starts_with("data: "))
                data_text = line.substr(6);
        }
        // A frame with no event line, such as a comment, gives nothing; data that is missing or
        // bad is parsed without throwing.
        if (!name.empty())
            events.emplace_back(name, Json::parse(data_text, nullptr, false));
    }
    return events;
}

// Every request carries the bridge's token header, and each body sent is JSON.
http::Headers with_token(const std::string& token) {
    return {{"X-Bridge-Token", token}, {"Content-Type", "application/json"}};
}

} // namespace

// Copies the test bridge into dir/bin and writes app.json under dir/share beside it, then returns
// the copied program for the Bridge constructor that takes a program path.
fs::path packaged_bridge(const fs::path& dir) {
    const fs::path program = dir / "bin/vesperun1-testbridge";
    fs::create_directories(program.parent_path());
    fs::copy_file(VESPERUN_TESTBRIDGE, program, fs::copy_options::overwrite_existing);
    write_text(dir / "share/vesperun1-launcher/app.json",
               R"({"id": "io.github.vesperun-recomp.launcher", "version": "0.1.0"})");
    return program;
}

// Runs the built test bridge in place.
Bridge::Bridge(const fs::path& home, std::vector<std::string> args,
               std::vector<std::pair<std::string, std::string>> env)
    : Bridge(home, std::move(args), std::move(env), VESPERUN_TESTBRIDGE) {}

Bridge::Bridge(const fs::path& home, std::vector<std::string> args,
               std::vector<std::pair<std::string, std::string>> env, const fs::path& program) {
    platform::Command command(program.string(), std::move(args));
    command.env = {{"HOME", home.string()}};
    // With these removed, the bridge finds its folders from the given HOME alone; the caller's
    // extra variables are appended after.
    command.env_remove = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "RECOMPLAUNCHER"};
    command.env.insert(command.env.end(), env.begin(), env.end());
    command.out = platform::Stdio::pipe();
    auto child = platform::spawn(command);
    if (!child)
        throw std::runtime_error("cannot start the test bridge: " + child.error());
    m_child = std::move(*child);
    m_running = true;
    // The first line names the port and the token.
    std::string line;
    char c;
    // The pipe is read one byte at a time, so nothing after the first line is taken from it.
    while (::read(m_child.out.get(), &c, 1) == 1 && c != '\n')
        line += c;
    const std::string marker = "listening http://127.0.0.1:";
    if (!line.starts_with(marker))
        throw std::runtime_error("unexpected first line from the test bridge: " + line);
    const size_t slash = line.find('/', marker.size());
    m_port = std::stoi(line.substr(marker.size(), slash - marker.size()));
    m_token = line.substr(line.find("token=") + 6);
    // Events are collected from the start, so none is missed.
    m_events = std::make_shared<EventLog>();
    // The thread captures its own copy of the log pointer and copies of the port and token, so it
    // depends on no member of this Bridge.
    m_listener = std::thread([log = m_events, port = m_port, token = m_token] {
        std::string pending;
        (void)http::fetch_streaming(
            static_cast<uint16_t>(port), {"GET", "/events?token=" + token},
            [&](std::string_view data) {
                pending.append(data);
                auto events = take_frames(pending);
                std::lock_guard guard(log->mutex);
                log->connected = true;
                for (auto& event : events)
                    log->events.push_back(std::move(event));
                log->wake.notify_all();
                // Returning false ends the stream; `stop` is checked only when new data arrives.
                return !log->stop;
            },
            std::chrono::hours(1));
    });
    // The stream's first bytes say the bridge has the listener; events sent
    // from then on reach it.
    std::unique_lock lock(m_events->mutex);
    // Waits until the first bytes arrive, or for at most 60 seconds, and returns either way.
    m_events->wake.wait_for(lock, std::chrono::seconds(60), [&] { return m_events->connected; });
}

// Scans only past `taken` and moves it past the match, so each event is returned at most once.
// Unmatched events before the match are skipped for later waits too. A wakeup before the deadline
// just rescans.
std::optional<Json> Bridge::wait_event(const std::string& name, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_events->mutex);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (size_t i = m_events->taken; i < m_events->events.size(); ++i) {
            if (m_events->events[i].first == name) {
                m_events->taken = i + 1;
                return m_events->events[i].second;
            }
        }
        if (m_events->wake.wait_until(lock, deadline) == std::cv_status::timeout)
            return std::nullopt;
    }
}

// A copy of every event received so far, including those already returned by wait_event.
std::vector<std::pair<std::string, Json>> Bridge::events() {
    std::lock_guard guard(m_events->mutex);
    return m_events->events;
}

// The bridge is killed and reaped first; then `stop` is set and the listener joined, and the
// listener sees `stop` only from inside its stream callback.
Bridge::~Bridge() {
    if (m_running) {
        ::kill(m_child.pid, SIGKILL);
        platform::wait(m_child.pid);
    }
    m_events->stop = true;
    if (m_listener.joinable())
        m_listener.join();
}

// Throws when no HTTP answer comes back; otherwise returns the parsed answer, with its "ok",
// "value" or "error" fields, for the caller to check.
Json Bridge::call(const std::string& cmd, Json args) {
    const Json body{{"cmd", cmd}, {"args", std::move(args)}};
    auto res = http::fetch(static_cast<uint16_t>(m_port),
                           {"POST", "/invoke", with_token(m_token), body.dump()},
                           std::chrono::seconds(120));
    if (!res)
        throw std::runtime_error("no answer from the test bridge for " + cmd + ": " + res.error());
    return Json::parse(res->body);
}

// Sends a raw body as it is, so a test can post requests that are not well formed.
Json Bridge::post(const std::string& body) {
    auto res =
        http::fetch(static_cast<uint16_t>(m_port), {"POST", "/invoke", with_token(m_token), body},
                    std::chrono::seconds(120));
    if (!res)
        throw std::runtime_error("no answer from the test bridge: " + res.error());
    return Json::parse(res->body);
}

// Records a failure unless "ok" is true, and returns "value", or null when it is absent.
Json Bridge::value(const std::string& cmd, Json args) {
    Json answer = call(cmd, std::move(args));
    EXPECT_TRUE(answer["ok"].get<bool>()) << cmd << ": " << answer.dump();
    return answer.value("value", Json());
}

// The opposite check: records a failure if the call succeeded, and returns "error", or "" when it
// is absent.
std::string Bridge::error(const std::string& cmd, Json args) {
    Json answer = call(cmd, std::move(args));
    EXPECT_FALSE(answer["ok"].get<bool>()) << cmd << ": " << answer.dump();
    return answer.value("error", "");
}

// Sends a fixed command with a chosen token and returns the HTTP status, or -1 when there is no
// answer.
int Bridge::status_with_token(const std::string& token) {
    auto res = http::fetch(static_cast<uint16_t>(m_port),
                           {"POST", "/invoke", with_token(token), R"({"cmd":"get_settings"})"},
                           std::chrono::seconds(60));
    return res ? res->status : -1;
}

// The answer of this request is ignored.
void Bridge::queue_dialog(const Json& answer) {
    (void)http::fetch(static_cast<uint16_t>(m_port),
                      {"POST", "/dialog", with_token(m_token), answer.dump()},
                      std::chrono::seconds(120));
}

// Sends SIGTERM and returns what platform::wait gives; returns -1 when the bridge is already
// stopped or has exited.
int Bridge::stop() {
    if (!m_running)
        return -1;
    ::kill(m_child.pid, SIGTERM);
    m_running = false;
    return platform::wait(m_child.pid);
}

// Polls every 20 ms without blocking. Returns the exit code, -1 for an exit by signal, or nullopt
// on timeout or when the bridge already stopped.
std::optional<int> Bridge::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_running && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_child.pid, &status, WNOHANG) == m_child.pid) {
            m_running = false;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

} // namespace testing_support

namespace testing_support {

// The payload expected for a normal exit with `code`, where no signal fields are set.
Json exited_event(int code) {
    return Json{{"code", code}, {"signal", nullptr}, {"signalName", nullptr}, {"stopped", false}};
}

// The payload expected for a signal, where the code is always -1.
Json signal_event(int signal, const std::string& name, bool stopped) {
    return Json{{"code", -1}, {"signal", signal}, {"signalName", name}, {"stopped", stopped}};
}

} // namespace testing_support
