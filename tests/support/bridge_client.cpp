// The client side of the loopback test bridge, for the integration tests. It
// is a file of its own because the HTTP library it uses is built for the
// system's standard library only.
#include "support/support.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

struct Bridge::EventLog {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::pair<std::string, Json>> events;
    size_t taken = 0;
    bool connected = false;
    std::atomic<bool> stop{false};
};

fs::path packaged_bridge(const fs::path& dir) {
    const fs::path program = dir / "bin/vesperun1-testbridge";
    fs::create_directories(program.parent_path());
    fs::copy_file(VESPERUN_TESTBRIDGE, program, fs::copy_options::overwrite_existing);
    write_text(dir / "share/vesperun1-launcher/app.json",
               R"({"id": "io.github.vesperun-recomp.launcher", "version": "0.1.0"})");
    return program;
}

Bridge::Bridge(const fs::path& home, std::vector<std::string> args,
               std::vector<std::pair<std::string, std::string>> env)
    : Bridge(home, std::move(args), std::move(env), VESPERUN_TESTBRIDGE) {}

Bridge::Bridge(const fs::path& home, std::vector<std::string> args,
               std::vector<std::pair<std::string, std::string>> env, const fs::path& program) {
    platform::Command command(program.string(), std::move(args));
    command.env = {{"HOME", home.string()}};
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
    m_listener = std::thread([log = m_events, port = m_port, token = m_token] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(3600);
        std::string pending;
        client.Get("/events?token=" + token, [&](const char* data, size_t size) {
            {
                std::lock_guard guard(log->mutex);
                log->connected = true;
                log->wake.notify_all();
            }
            pending.append(data, size);
            for (size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
                const std::string frame = pending.substr(0, end);
                pending.erase(0, end + 2);
                std::string name, data_text;
                size_t start = 0;
                while (start < frame.size()) {
                    size_t nl = frame.find('\n', start);
                    if (nl == std::string::npos)
                        nl = frame.size();
                    const std::string l = frame.substr(start, nl - start);
                    if (l.starts_with("event: "))
                        name = l.substr(7);
                    else if (l.starts_with("data: "))
                        data_text = l.substr(6);
                    start = nl + 1;
                }
                if (name.empty())
                    continue;
                std::lock_guard guard(log->mutex);
                log->events.emplace_back(name, Json::parse(data_text, nullptr, false));
                log->wake.notify_all();
            }
            return !log->stop;
        });
    });
    // The stream's first bytes say the bridge has the listener; events sent
    // from then on reach it.
    std::unique_lock lock(m_events->mutex);
    m_events->wake.wait_for(lock, std::chrono::seconds(60), [&] { return m_events->connected; });
}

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

std::vector<std::pair<std::string, Json>> Bridge::events() {
    std::lock_guard guard(m_events->mutex);
    return m_events->events;
}

Bridge::~Bridge() {
    if (m_running) {
        ::kill(m_child.pid, SIGKILL);
        platform::wait(m_child.pid);
    }
    m_events->stop = true;
    if (m_listener.joinable())
        m_listener.join();
}

Json Bridge::call(const std::string& cmd, Json args) {
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(120);
    Json body{{"cmd", cmd}, {"args", std::move(args)}};
    auto res =
        client.Post("/invoke", {{"X-Bridge-Token", m_token}}, body.dump(), "application/json");
    if (!res)
        throw std::runtime_error("no answer from the test bridge for " + cmd);
    return Json::parse(res->body);
}

Json Bridge::post(const std::string& body) {
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(120);
    auto res = client.Post("/invoke", {{"X-Bridge-Token", m_token}}, body, "application/json");
    if (!res)
        throw std::runtime_error("no answer from the test bridge");
    return Json::parse(res->body);
}

Json Bridge::value(const std::string& cmd, Json args) {
    Json answer = call(cmd, std::move(args));
    EXPECT_TRUE(answer["ok"].get<bool>()) << cmd << ": " << answer.dump();
    return answer.value("value", Json());
}

std::string Bridge::error(const std::string& cmd, Json args) {
    Json answer = call(cmd, std::move(args));
    EXPECT_FALSE(answer["ok"].get<bool>()) << cmd << ": " << answer.dump();
    return answer.value("error", "");
}

int Bridge::status_with_token(const std::string& token) {
    httplib::Client client("127.0.0.1", m_port);
    auto res = client.Post("/invoke", {{"X-Bridge-Token", token}}, R"({"cmd":"get_settings"})",
                           "application/json");
    return res ? res->status : -1;
}

void Bridge::queue_dialog(const Json& answer) {
    httplib::Client client("127.0.0.1", m_port);
    client.Post("/dialog", {{"X-Bridge-Token", m_token}}, answer.dump(), "application/json");
}

int Bridge::stop() {
    if (!m_running)
        return -1;
    ::kill(m_child.pid, SIGTERM);
    m_running = false;
    return platform::wait(m_child.pid);
}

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
