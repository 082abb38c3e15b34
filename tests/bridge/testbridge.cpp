// The loopback test bridge: the launcher's core without a window, reachable
// over HTTP on 127.0.0.1 for browser tests and black-box checks. Never shipped.
//
//   POST /invoke   {"cmd": NAME, "args": {...}}
//                  -> {"ok": true, "value": ...} | {"ok": false, "error": TEXT}
//   GET  /events   server-sent events: "event: NAME" / "data: JSON"
//   POST /dialog   queues one answer for the next native dialog
//   GET  /...      the embedded page
//
// Every request needs the token printed at start: header X-Bridge-Token,
// query parameter token, or the cookie set when the page is loaded with it.
// Every refusal, whatever its HTTP status, has the body of a failed call:
// {"ok": false, "error": TEXT}.
#include "app/page.hpp"
#include "bridge_shell.hpp"
#include "event_hub.hpp"
#include "growing_queue.hpp"
#include "lib/dispatch.hpp"
#include "lib/launcher.hpp"
#include "shell/host_core.hpp"
#include "shell/page_call.hpp"

#include <httplib.h>

#include <csignal>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <sys/socket.h>

namespace {

// A listener hears at least this often, so a closed stream is noticed soon.
constexpr std::chrono::seconds kKeepAlive{2};
// Room for every listener and, beside them, for commands and idle connections.
constexpr std::size_t kMaxThreads = EventHub::kMaxListeners + 64;
// Threads waiting from the start: a page's first burst finds them there.
constexpr std::size_t kReadyThreads = 32;

std::string random_token() {
    std::random_device device;
    std::string token;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        token += kHex[device() % 16];
    return token;
}

// The bridge's toolkit: events go to the listening pages, and the end of the
// launcher ends the server (a restart too: the bridge does not start again).
class BridgeToolkit final : public shell::Toolkit {
  public:
    BridgeToolkit(httplib::Server& server, EventHub& events)
        : m_server(server), m_events(events) {}
    void emit(std::string_view event, const Json& payload) override {
        m_events.emit(event, payload);
    }
    void end_loop() override {
        m_events.stop();
        m_server.stop();
    }

  private:
    httplib::Server& m_server;
    EventHub& m_events;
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
    res.set_content(answer_text(result), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& error) {
    res.status = status;
    answer(res, fail(error));
}

// The text of a refusal made by the HTTP layer before any handler ran.
std::string refusal_text(int status) {
    switch (status) {
    case 400:
        return "the request is not valid HTTP";
    case 404:
        return "nothing is served at this address";
    case 413:
        return "the call is larger than " + std::to_string(shell::kMaxCallBytes) + " bytes";
    default:
        return "the bridge refused the request (HTTP " + std::to_string(status) + ")";
    }
}

// Runs one call by the shell or the core and waits for its one answer.
Result<Json> run_call(const std::string& body, shell::ShellCommands& shell,
                      shell::HostCore& host) {
    std::promise<Result<Json>> done;
    auto result = done.get_future();
    host.call_text(body, shell, [&done](Result<Json> r) { done.set_value(std::move(r)); });
    return result.get();
}

void serve_events(EventHub& events, httplib::Response& res) {
    auto client = events.join();
    if (!client) {
        refuse(res, 503,
               "too many event listeners (at most " + std::to_string(EventHub::kMaxListeners) +
                   ")");
        return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [&events, client = *client](size_t, httplib::DataSink& sink) {
            if (events.stopping())
                return false;
            std::string frames = events.take(client, kKeepAlive);
            if (frames.empty())
                frames = ": keep-alive\n\n";
            return sink.write(frames.data(), frames.size());
        },
        [&events, client = *client](bool) { events.leave(client); });
}

void serve_page(const httplib::Request& req, httplib::Response& res, const std::string& token) {
    auto file = page::find(req.path);
    if (!file) {
        refuse(res, 404, "not found: " + req.path);
        return;
    }
    if (req.has_param("token"))
        res.set_header("Set-Cookie",
                       "bridge_token=" + token + "; Path=/; SameSite=Strict; HttpOnly");
    res.set_content(reinterpret_cast<const char*>(file->data.data()), file->data.size(),
                    std::string(page::mime_type(file->path)));
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    const Mode mode = decide_mode(args, std::nullopt);
    const StartRequest start = accept_game_arg(mode);

    httplib::Server server;
    server.new_task_queue = [] { return new GrowingTaskQueue(kMaxThreads, kReadyThreads); };
    server.set_payload_max_length(shell::kMaxCallBytes);
    // The listening socket, kept to widen its queue below; the library's own
    // option (reuse of the address) is kept.
    int listening_fd = -1;
    server.set_socket_options([&listening_fd](socket_t fd) {
        listening_fd = fd;
        httplib::default_socket_options(fd);
    });
    // Browsers keep connections open; without this, each answer on a kept
    // connection waits for the peer's delayed acknowledgement (about 40 ms).
    server.set_tcp_nodelay(true);
    EventHub events;
    BridgeToolkit toolkit(server, events);
    shell::HostCore host(args, start, toolkit);
    BridgeShell shell;
    const std::string token = random_token();
    host.setup();

    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (authorised(req, token))
            return httplib::Server::HandlerResponse::Unhandled;
        refuse(res, 403, "forbidden: the bridge token is missing or wrong");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            answer(res, fail(refusal_text(res.status)));
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            refuse(res, 500, "the bridge failed: " + what);
        });

    server.Post("/invoke", [&](const httplib::Request& req, httplib::Response& res) {
        answer(res, run_call(req.body, shell, host));
    });
    const auto wrong_method = [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Allow", "POST");
        refuse(res, 405, req.method + " /invoke: calls are sent with POST");
    };
    server.Get("/invoke", wrong_method);
    server.Put("/invoke", wrong_method);
    server.Patch("/invoke", wrong_method);
    server.Delete("/invoke", wrong_method);
    server.Options("/invoke", wrong_method);

    server.Post("/dialog", [&](const httplib::Request& req, httplib::Response& res) {
        auto queued = parse_json(req.body, JsonKind::Call);
        if (!queued) {
            refuse(res, 400, "the dialog answer is not JSON: " + queued.error());
            return;
        }
        shell.queue_dialog_answer(std::move(*queued));
        answer(res, Json());
    });

    server.Get("/events",
               [&](const httplib::Request&, httplib::Response& res) { serve_events(events, res); });
    server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        serve_page(req, res, token);
    });

    const int port = server.bind_to_any_port("127.0.0.1");
    if (port < 0) {
        std::cerr << "testbridge: cannot bind 127.0.0.1\n";
        return 1;
    }
    // The library listens with a queue of 5 pending connections: a page's
    // burst of calls would find it full and be reset. Listening again on the
    // bound socket sets the system's largest queue.
    if (listening_fd < 0 || ::listen(listening_fd, SOMAXCONN) != 0) {
        std::cerr << "testbridge: cannot listen on 127.0.0.1\n";
        return 1;
    }
    std::cout << "listening http://127.0.0.1:" << port << "/?token=" << token << std::endl;
    server.listen_after_bind();
    events.stop();
    host.detach();
    host.join();
    return host.ending().code;
}
