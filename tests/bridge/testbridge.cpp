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
#include "lib/dispatch.hpp"
#include "lib/launcher.hpp"
#include "shell/host_core.hpp"
#include "shell/page_call.hpp"
#include "support/loopback_http.hpp"

#include <csignal>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>

namespace {

// A listener hears at least this often, so a closed stream is noticed soon.
constexpr std::chrono::seconds kKeepAlive{2};
// Connections served at once, each on a thread of its own: room for every
// listener and, beside them, for commands and idle connections.
constexpr std::size_t kMaxConnections = EventHub::kMaxListeners + 64;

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
    BridgeToolkit(http::Server& server, EventHub& events) : m_server(server), m_events(events) {}
    void emit(std::string_view event, const Json& payload) override {
        m_events.emit(event, payload);
    }
    void end_loop() override {
        m_events.stop();
        m_server.stop();
    }

  private:
    http::Server& m_server;
    EventHub& m_events;
};

bool authorised(const http::Request& req, const std::string& token) {
    if (req.header("X-Bridge-Token") == token)
        return true;
    if (req.param("token") == token)
        return true;
    const auto cookie = req.header("Cookie");
    return cookie && cookie->find("bridge_token=" + token) != std::string_view::npos;
}

http::Response answer(const Result<Json>& result) {
    return http::Response::text(200, answer_text(result), "application/json");
}

http::Response refuse(int status, const std::string& error) {
    http::Response res = answer(fail(error));
    res.status = status;
    return res;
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
http::Response run_call(const std::string& body, shell::ShellCommands& shell,
                        shell::HostCore& host) {
    std::promise<std::string> done;
    auto text = done.get_future();
    host.call_text(body, shell, [&done](std::string t) { done.set_value(std::move(t)); });
    return http::Response::text(200, text.get(), "application/json");
}

// A listener's place in the hub, left when its stream ends or is never sent.
struct Listening {
    Listening(EventHub& hub, EventHub::ClientRef ref) : events(hub), client(ref) {}
    ~Listening() { events.leave(client); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    EventHub& events;
    EventHub::ClientRef client;
};

http::Response serve_events(EventHub& events) {
    auto client = events.join();
    if (!client)
        return refuse(503, "too many event listeners (at most " +
                               std::to_string(EventHub::kMaxListeners) + ")");
    const auto listening = std::make_shared<Listening>(events, *client);
    http::Response res;
    res.headers.add("Content-Type", "text/event-stream");
    res.headers.add("Cache-Control", "no-cache");
    // Ends, whole, when the bridge stops; cut when the listener has gone.
    res.stream = [listening](http::BodyWriter& out) {
        while (!listening->events.stopping()) {
            std::string frames = listening->events.take(listening->client, kKeepAlive);
            if (frames.empty())
                frames = ": keep-alive\n\n";
            if (!out.write(frames))
                return false;
        }
        return true;
    };
    return res;
}

http::Response serve_page(const http::Request& req, const std::string& token) {
    auto file = page::find(req.path);
    if (!file)
        return refuse(404, "not found: " + req.path);
    http::Response res = http::Response::text(
        200, std::string(reinterpret_cast<const char*>(file->data.data()), file->data.size()),
        std::string(page::mime_type(file->path)));
    if (req.param("token"))
        res.headers.add("Set-Cookie",
                        "bridge_token=" + token + "; Path=/; SameSite=Strict; HttpOnly");
    return res;
}

// The server's own refusals and a handler's exception, in the shape of a
// failed call; a request without the token is refused before its body is read.
http::ServerOptions server_options(const std::string& token) {
    http::ServerOptions options;
    options.max_connections = kMaxConnections;
    options.max_body_bytes = shell::kMaxCallBytes;
    options.gate = [&token](const http::Request& req) -> std::optional<http::Response> {
        if (authorised(req, token))
            return std::nullopt;
        return refuse(403, "forbidden: the bridge token is missing or wrong");
    };
    options.refusal = [](int status) { return refuse(status, refusal_text(status)); };
    options.failure = [](std::string_view what) {
        return refuse(500, "the bridge failed: " + std::string(what));
    };
    return options;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    const Mode mode = decide_mode(args, std::nullopt);
    const StartRequest start = accept_game_arg(mode);

    const std::string token = random_token();
    http::Server server(server_options(token));
    EventHub events;
    BridgeToolkit toolkit(server, events);
    shell::HostCore host(args, start, toolkit);
    BridgeShell shell;
    host.setup();

    server.route("POST", "/invoke", [&](const http::Request& req) {
        return run_call(req.body, shell, host);
    });
    const auto wrong_method = [](const http::Request& req) {
        http::Response res = refuse(405, req.method + " /invoke: calls are sent with POST");
        res.headers.add("Allow", "POST");
        return res;
    };
    for (const char* method : {"GET", "PUT", "PATCH", "DELETE", "OPTIONS"})
        server.route(method, "/invoke", wrong_method);

    server.route("POST", "/dialog", [&](const http::Request& req) {
        auto queued = parse_json(req.body, JsonKind::Call);
        if (!queued)
            return refuse(400, "the dialog answer is not JSON: " + queued.error());
        shell.queue_dialog_answer(std::move(*queued));
        return answer(Json());
    });

    server.route("GET", "/events", [&](const http::Request&) { return serve_events(events); });
    server.route("GET", "*", [&](const http::Request& req) { return serve_page(req, token); });

    const auto port = server.bind_loopback();
    if (!port) {
        std::cerr << "testbridge: cannot listen on 127.0.0.1: " << port.error() << "\n";
        return 1;
    }
    std::cout << "listening http://127.0.0.1:" << *port << "/?token=" << token << std::endl;
    server.run();
    events.stop();
    host.detach();
    host.join();
    return host.ending().code;
}
