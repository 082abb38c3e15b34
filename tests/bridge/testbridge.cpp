// The loopback test bridge: the launcher's core without a window, reachable
// over HTTP on 127.0.0.1 for browser tests and black-box checks. Never shipped.
//
//   POST /invoke   {"cmd": NAME, "args": {...}}   -> {"ok": true, "value": ...} | {"ok": false,
//   "error": TEXT} GET  /events   server-sent events: "event: NAME" / "data: JSON" POST /dialog
//   queues one answer for the next native dialog GET  /...      the embedded page
//
// Every request needs the token printed at start: header X-Bridge-Token,
// query parameter token, or the cookie set when the page is loaded with it.
#include "app/app.hpp"
#include "app/page.hpp"
#include "app/thread_pool.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatch.hpp"
#include "lib/launcher.hpp"

#include <httplib.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <future>
#include <iostream>
#include <list>
#include <mutex>
#include <random>

namespace {

std::string random_token() {
    std::random_device device;
    std::string token;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        token += kHex[device() % 16];
    return token;
}

// One queue per listening page; events go to every queue.
class EventHub final : public EventSink {
  public:
    struct Client {
        std::deque<std::string> pending;
    };

    void emit(std::string_view event, const Json& payload) override {
        std::string frame = "event: " + std::string(event) + "\ndata: " +
                            payload.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n";
        std::lock_guard guard(m_mutex);
        for (auto& client : m_clients)
            client.pending.push_back(frame);
        m_wake.notify_all();
    }

    /// A new listener; its stream opens with a comment, so the listener
    /// knows it is connected before any event is sent.
    std::list<Client>::iterator join() {
        std::lock_guard guard(m_mutex);
        auto client = m_clients.emplace(m_clients.end());
        client->pending.push_back(": connected\n\n");
        return client;
    }

    void leave(std::list<Client>::iterator client) {
        std::lock_guard guard(m_mutex);
        m_clients.erase(client);
    }

    /// Waits up to a while for frames; gives what is pending (maybe nothing).
    std::string take(std::list<Client>::iterator client) {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::seconds(10),
                        [&] { return m_stopping || !client->pending.empty(); });
        std::string out;
        for (auto& frame : client->pending)
            out += frame;
        client->pending.clear();
        return out;
    }

    void stop() {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }

    bool stopping() {
        std::lock_guard guard(m_mutex);
        return m_stopping;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<Client> m_clients;
    bool m_stopping = false;
};

// Ending the bridge on the application's request; a request that comes after
// the server has gone does nothing.
class BridgeLifecycle final : public Lifecycle {
  public:
    explicit BridgeLifecycle(httplib::Server& server) : m_server(&server) {}
    void exit_app(int code) override {
        std::lock_guard guard(m_mutex);
        m_code = code;
        if (m_server != nullptr)
            m_server->stop();
    }
    void restart_app() override { exit_app(0); }
    void detach() {
        std::lock_guard guard(m_mutex);
        m_server = nullptr;
    }
    int code() {
        std::lock_guard guard(m_mutex);
        return m_code;
    }

  private:
    std::mutex m_mutex;
    httplib::Server* m_server;
    int m_code = 0;
};

// Answers queued by tests for the native dialogs, taken in order.
class DialogQueue {
  public:
    void push(Json answer) {
        std::lock_guard guard(m_mutex);
        m_answers.push_back(std::move(answer));
    }
    Json pop() {
        std::lock_guard guard(m_mutex);
        if (m_answers.empty())
            return nullptr;
        Json answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer;
    }

  private:
    std::mutex m_mutex;
    std::deque<Json> m_answers;
};

bool authorised(const httplib::Request& req, const std::string& token) {
    if (req.get_header_value("X-Bridge-Token") == token)
        return true;
    if (req.has_param("token") && req.get_param_value("token") == token)
        return true;
    const std::string cookie = req.get_header_value("Cookie");
    return cookie.find("bridge_token=" + token) != std::string::npos;
}

void answer(httplib::Response& res, const Result<Json>& result) {
    Json body = result ? Json{{"ok", true}, {"value", *result}}
                       : Json{{"ok", false}, {"error", result.error()}};
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    const Mode mode = decide_mode(args, std::nullopt);
    const StartRequest start = accept_game_arg(mode);

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    const auto hub = std::make_shared<EventHub>();
    EventHub& events = *hub;
    const auto lifecycle = std::make_shared<BridgeLifecycle>(server);
    ThreadPool main_thread(1), workers(4), blocking(8);
    const AppPtr app = AppHandle::create(hub, lifecycle);
    const CommandTable table = build_command_table();
    Dispatcher dispatcher(table, app, main_thread, workers, blocking);
    DialogQueue dialogs;
    std::mutex clipboard_mutex;
    std::string clipboard;
    const std::string token = random_token();
    main_thread.post([&] { setup_step(app->state, args, start); });

    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (authorised(req, token))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 403;
        res.set_content("forbidden", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Post("/invoke", [&](const httplib::Request& req, httplib::Response& res) {
        Json call = Json::parse(req.body, nullptr, false);
        if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
            answer(res, fail("the call must be a JSON object with a text member \"cmd\""));
            return;
        }
        const std::string cmd = call["cmd"];
        Json call_args = call.value("args", Json::object());
        if (cmd == "dialog_open" || cmd == "dialog_save" || cmd == "dialog_message") {
            answer(res, dialogs.pop());
            return;
        }
        if (cmd == "clipboard_write") {
            std::lock_guard guard(clipboard_mutex);
            clipboard = call_args.value("text", "");
            answer(res, Json(nullptr));
            return;
        }
        if (cmd == "clipboard_read") {
            std::lock_guard guard(clipboard_mutex);
            answer(res, Json(clipboard));
            return;
        }
        std::promise<Result<Json>> done;
        auto result = done.get_future();
        dispatcher.call(cmd, std::move(call_args),
                        [&done](Result<Json> r) { done.set_value(std::move(r)); });
        answer(res, result.get());
    });

    server.Post("/dialog", [&](const httplib::Request& req, httplib::Response& res) {
        Json queued = Json::parse(req.body, nullptr, false);
        if (queued.is_discarded()) {
            res.status = 400;
            return;
        }
        dialogs.push(std::move(queued));
        res.set_content("{\"ok\": true}", "application/json");
    });

    server.Get("/events", [&](const httplib::Request&, httplib::Response& res) {
        auto client = events.join();
        res.set_header("Cache-Control", "no-cache");
        res.set_chunked_content_provider(
            "text/event-stream",
            [&, client](size_t, httplib::DataSink& sink) {
                if (events.stopping())
                    return false;
                std::string frames = events.take(client);
                if (frames.empty())
                    frames = ": keep-alive\n\n";
                return sink.write(frames.data(), frames.size());
            },
            [&, client](bool) { events.leave(client); });
    });

    server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        auto file = page::find(req.path);
        if (!file) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        if (req.has_param("token"))
            res.set_header("Set-Cookie",
                           "bridge_token=" + token + "; Path=/; SameSite=Strict; HttpOnly");
        res.set_content(reinterpret_cast<const char*>(file->data.data()), file->data.size(),
                        std::string(page::mime_type(file->path)));
    });

    const int port = server.bind_to_any_port("127.0.0.1");
    if (port < 0) {
        std::cerr << "testbridge: cannot bind 127.0.0.1\n";
        return 1;
    }
    std::cout << "listening http://127.0.0.1:" << port << "/?token=" << token << std::endl;
    server.listen_after_bind();
    events.stop();
    lifecycle->detach();
    main_thread.join();
    workers.join();
    blocking.join();
    return lifecycle->code();
}
