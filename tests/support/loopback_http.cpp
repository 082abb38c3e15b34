#include "support/loopback_http.hpp"

#include "support/http_connection.hpp"
#include "support/http_stream.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <exception>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace http {

namespace {

// The methods this server routes; any other is refused as a malformed request.
bool routable(std::string_view method) {
    for (std::string_view known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"})
        if (method == known)
            return true;
    return false;
}

Response plain_refusal(int status) {
    return Response::text(status, std::string(reason_phrase(status)) + "\n",
                          "text/plain; charset=utf-8");
}

std::string system_error(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

} // namespace

// The first value whose name matches exactly, case included; later repeats are ignored.
std::optional<std::string_view> Request::param(std::string_view name) const {
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return std::nullopt;
}

Response Response::text(int status, std::string body, std::string content_type) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.headers.add("Content-Type", std::move(content_type));
    return response;
}

// A missing refusal or failure callback is replaced by a plain-text reason phrase, with 500 for a
// failing handler.
Server::Server(ServerOptions options) : m_options(std::move(options)) {
    if (!m_options.refusal)
        m_options.refusal = plain_refusal;
    if (!m_options.failure)
        m_options.failure = [](std::string_view) { return plain_refusal(500); };
    // Made here, not when binding, so that stop() never races its making.
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    m_wake_read = platform::Fd(ends[0]);
    m_wake_write = platform::Fd(ends[1]);
    // If the pipe cannot be made or either end cannot be prepared, m_wake_read stays empty and
    // bind_loopback refuses to start.
    if (!prepare_descriptor(ends[0]) || !prepare_descriptor(ends[1]))
        m_wake_read.reset();
}

Server::~Server() {
    stop();
    join_all();
}

void Server::route(std::string method, std::string path, Handler handler) {
    m_routes.push_back({std::move(method), std::move(path), std::move(handler)});
}

Result<uint16_t> Server::bind_loopback() {
    if (!m_wake_read)
        return fail("the server's wake-up pipe could not be made");
    platform::Fd listener(::socket(AF_INET, SOCK_STREAM, 0));
    if (!listener)
        return fail(system_error("socket"));
    TRY(prepare_descriptor(listener.get()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port; getsockname below reads it back.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(system_error("bind"));
    // The system's largest queue: a page's burst of connections waits there
    // while every thread is busy, instead of being reset.
    if (::listen(listener.get(), SOMAXCONN) != 0)
        return fail(system_error("listen"));
    socklen_t size = sizeof address;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return fail(system_error("getsockname"));
    m_listener = std::move(listener);
    return ntohs(address.sin_port);
}

// The poll has no timeout, so only a new connection or the wake byte ends it. The wake byte is
// never read, so after stop this poll and every later wait see it at once.
void Server::run() {
    if (!m_listener)
        return;
    while (wait_for_room()) {
        pollfd fds[2] = {{m_listener.get(), POLLIN, 0}, {m_wake_read.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents != 0)
            break;
        if (fds[0].revents != 0)
            accept_ready();
    }
    join_all();
}

void Server::stop() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    if (m_wake_write) {
        const char byte = 1;
        (void)!::write(m_wake_write.get(), &byte, 1);
    }
}

bool Server::wait_for_room() {
    std::unique_lock lock(m_mutex);
    // reap runs inside the predicate, so each notify from a finishing connection joins that thread
    // and frees its slot before the count is checked.
    m_room.wait(lock, [&] {
        reap();
        return m_stopping || m_connections.size() < m_options.max_connections;
    });
    return !m_stopping;
}

void Server::reap() {
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        // A done thread has already released m_mutex, since done is set under the lock as its last
        // step, so this join does not wait on the lock held here.
        it->thread.join();
        it = m_connections.erase(it);
    }
}

void Server::accept_ready() {
    platform::Fd socket(::accept(m_listener.get(), nullptr, nullptr));
    if (!socket) {
        // Out of descriptors: the connection waits in the queue meanwhile.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    // A socket that cannot be prepared is closed by its Fd on return.
    if (!prepare_socket(socket.get()))
        return;
    std::lock_guard guard(m_mutex);
    // The entry joins the list before the thread starts, so the iterator the thread holds is
    // valid; std::list keeps it valid while other entries are erased.
    const auto self = m_connections.emplace(m_connections.end());
    try {
        self->thread = std::thread(
            [this, self, socket = std::move(socket)]() mutable { serve(std::move(socket), self); });
    } catch (const std::system_error&) {
        // No thread to be had: the connection is dropped, the server goes on.
        m_connections.erase(self);
    }
}

// If TLS cannot be set up, the socket closes without an answer. Either way, the connection is
// marked done as the last step.
void Server::serve(platform::Fd socket, std::list<Connection>::iterator self) {
    std::unique_ptr<Transport> transport = plain_transport(socket.get());
    if (m_options.tls) {
        auto tls = m_options.tls->accept(socket.get());
        transport = tls ? std::move(*tls) : nullptr;
    }
    if (transport) {
        Stream stream(std::move(socket), std::move(transport), m_wake_read.get());
        serve_connection(stream, m_options,
                         [this](const Request& request) { return answer(request); });
    }
    std::lock_guard guard(m_mutex);
    self->done = true;
    m_room.notify_all();
}

// HEAD matches GET routes, and the first matching route in registration order wins. An exception
// from a handler becomes the failure callback's response.
Response Server::answer(const Request& request) const {
    if (!routable(request.method))
        return m_options.refusal(400);
    std::string_view method = request.method;
    if (method == "HEAD")
        method = "GET";
    try {
        for (const Route& route : m_routes) {
            if (route.method == method && (route.path == "*" || route.path == request.path))
                return route.handler(request);
        }
        return m_options.refusal(404);
    } catch (const std::exception& error) {
        return m_options.failure(error.what());
    } catch (...) {
        return m_options.failure("unknown error");
    }
}

// Each thread is taken out under the lock but joined without it, because a finishing connection
// needs m_mutex to mark itself done.
void Server::join_all() {
    std::unique_lock lock(m_mutex);
    while (!m_connections.empty()) {
        std::thread thread = std::move(m_connections.front().thread);
        lock.unlock();
        if (thread.joinable())
            thread.join();
        lock.lock();
        m_connections.pop_front();
    }
}

} // namespace http
