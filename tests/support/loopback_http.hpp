#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the test harness: the test bridge
// and the update tests' release server. Each connection has a thread of its
// own for as long as it lives (an event stream lives as long as its page),
// up to a bound; connections are kept open between requests; routes go by
// method and path; a gate sees every request before its body is read. Plain
// TCP, or TLS with a certificate of the test's own. The server's refusals
// (malformed requests, no route, a body or head too large) and a handler's
// exception are answered in a shape the owner chooses.
#include "app/result.hpp"
#include "platform/process.hpp"
#include "support/http_message.hpp"
#include "support/http_tls.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace http {

struct Request : RequestHead {
    std::string body;

    std::optional<std::string_view> header(std::string_view name) const {
        return headers.get(name);
    }
    /// The first query parameter of the name.
    std::optional<std::string_view> param(std::string_view name) const;
};

/// Where a streamed body goes.
class BodyWriter {
  public:
    virtual ~BodyWriter() = default;
    /// Sends bytes of the body; false once they cannot go (the peer has
    /// gone or stopped reading, the server stops, or an announced length
    /// would be passed). Nothing is sent after a false.
    virtual bool write(std::string_view bytes) = 0;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    /// A body made while it is sent, in place of `body`: it writes through
    /// the writer and gives whether the body is whole. A body that is not
    /// (or falls short of `length`) ends the connection without its end.
    std::function<bool(BodyWriter&)> stream;
    /// A streamed body's announced length; without one it is sent chunked.
    std::optional<uint64_t> length;

    static Response text(int status, std::string body, std::string content_type);
};

using Handler = std::function<Response(const Request&)>;

struct ServerOptions {
    /// Connections served at once; more wait in the system's queue.
    std::size_t max_connections = 64;
    std::size_t max_head_bytes = 64 * 1024;
    std::size_t max_body_bytes = 16 * 1024 * 1024;
    /// How long a connection waits for a request to begin.
    std::chrono::milliseconds idle_timeout{5000};
    /// How long a request may take to arrive whole once it has begun (a
    /// client that trickles its bytes is let go), and a TLS handshake.
    std::chrono::milliseconds request_timeout{10000};
    /// How long a write waits for the peer to take bytes.
    std::chrono::milliseconds write_timeout{10000};
    /// TLS on every connection, when set.
    std::shared_ptr<const TlsContext> tls;
    /// Sees each request once its head has arrived; an answer refuses it
    /// (its body is never read, and the connection ends).
    std::function<std::optional<Response>(const Request&)> gate;
    /// The server's own answer with an error status: 400 (not HTTP, or a
    /// method it does not serve), 404 (no route), 413 (a body over the
    /// limit), 416 (a range past the end), 431 (a head over the limit).
    std::function<Response(int status)> refusal;
    /// The answer when a handler throws, given the exception's text.
    std::function<Response(std::string_view what)> failure;
};

class Server {
  public:
    explicit Server(ServerOptions options);
    /// Stops; joins what `run` has not (`run` itself must have returned).
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Answers requests of the method (GET also answers HEAD) at the path,
    /// or at any path with "*". The first route added that fits answers.
    void route(std::string method, std::string path, Handler handler);
    /// Listens on 127.0.0.1 at a port the system picks; gives the port.
    Result<uint16_t> bind_loopback();
    /// Serves until `stop`; then lets each connection finish the answer it
    /// is writing, ends it, and joins its thread.
    void run();
    /// Makes `run` return; from any thread, also a handler's, before or
    /// during `run`. Waiting reads, writes and streams end at once.
    void stop();

  private:
    struct Route {
        std::string method;
        std::string path;
        Handler handler;
    };
    struct Connection {
        std::thread thread;
        bool done = false;
    };

    Response answer(const Request& request) const;
    Response refusal(int status) const;
    bool wait_for_room();
    void accept_ready();
    void serve(platform::Fd socket, std::list<Connection>::iterator self);
    void reap();
    void join_all();

    ServerOptions m_options;
    std::vector<Route> m_routes;
    platform::Fd m_listener;
    /// Readable once stop() has been called: every wait of every connection watches it.
    platform::Fd m_wake_read;
    platform::Fd m_wake_write;
    std::mutex m_mutex;
    std::condition_variable m_room; ///< a connection ended, or stop()
    std::list<Connection> m_connections;
    bool m_stopping = false;
};

} // namespace http
