/*
 * Turns a non-blocking socket into a buffered, deadline-bound reader and writer for HTTP messages.
 * A Transport makes single calls that never wait and reports what it would wait for; settle turns
 * that report into a poll on the socket together with the wake descriptor. Every read and write
 * therefore loops through a transport call and settle until the call is done, closed, timed out or
 * stopped. Bytes that are read land in m_buffer, and the read_ methods cut heads, lines or fixed
 * counts from its front with take, leaving any later bytes for the next call. linger_close ends
 * the connection after the last write.
 */
#include "support/http_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace http {

namespace {

// What a closing connection still reads from its peer before it gives up.
constexpr std::size_t kLingerBytes = 16 * 1024 * 1024;

class PlainTransport final : public Transport {
  public:
    explicit PlainTransport(int socket) : m_socket(socket) {}

    // A zero return (the peer's orderly close) and every error other than EINTR or would-block are
    // all reported as Closed.
    Io read(char* into, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::recv(m_socket, into, size, 0);
            if (n > 0)
                return {Status::Done, static_cast<std::size_t>(n)};
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return {Status::WantRead};
            return {Status::Closed};
        }
    }

    // send may accept fewer bytes than asked; the count goes back so that write_all can go on with
    // the rest.
    Io write(const char* from, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::send(m_socket, from, size, 0);
            if (n >= 0)
                return {Status::Done, static_cast<std::size_t>(n)};
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return {Status::WantWrite};
            return {Status::Closed};
        }
    }

  private:
    int m_socket;
};

// Reads the flags with `get` and writes them back with `set` and `flag` added, keeping the others.
// This serves for both the descriptor flags (FD_CLOEXEC) and the status flags (O_NONBLOCK).
Result<void> add_flag(int fd, int get, int set, int flag) {
    const int flags = ::fcntl(fd, get);
    if (flags < 0 || ::fcntl(fd, set, flags | flag) < 0)
        return fail(std::string("fcntl: ") + std::strerror(errno));
    return {};
}

// A peer that has gone must not end the process: macOS says so per socket,
// other systems only for the whole process.
void no_sigpipe([[maybe_unused]] int socket) {
#ifdef SO_NOSIGPIPE
    const int one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#else
    // call_once makes the process-wide setting happen once, however many threads prepare sockets
    // at the same time.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
#endif
}

// Rounds up so that a deadline 0.2 ms away polls for 1 ms rather than 0, which would spin. A
// passed deadline gives 0, and a far one is capped at INT_MAX for poll.
int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Where the blank line after a head is: the head's length and the bytes to
// take with it.
std::optional<std::pair<std::size_t, std::size_t>> head_end(std::string_view buffer,
                                                            std::size_t from) {
    // Looks at each LF from `from` on; the head ends where that LF is followed by another LF or by
    // CRLF. Example: in "GET / HTTP/1.1\r\n\r\n" the first LF is at 15 and is followed by "\r\n",
    // so this gives (15, 18). That is 15 bytes of head, whose trailing CR stays in it, and 18
    // bytes taken in all.
    for (std::size_t nl = buffer.find('\n', from); nl != std::string_view::npos;
         nl = buffer.find('\n', nl + 1)) {
        const std::string_view after = buffer.substr(nl + 1);
        if (after.starts_with('\n'))
            return std::pair(nl, nl + 2);
        if (after.starts_with("\r\n"))
            return std::pair(nl, nl + 3);
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<Transport> plain_transport(int socket) {
    return std::make_unique<PlainTransport>(socket);
}

Result<void> prepare_descriptor(int fd) {
    TRY(add_flag(fd, F_GETFD, F_SETFD, FD_CLOEXEC));
    return add_flag(fd, F_GETFL, F_SETFL, O_NONBLOCK);
}

Result<void> prepare_socket(int socket) {
    TRY(prepare_descriptor(socket));
    // Small answers go out at once instead of waiting for the peer's
    // acknowledgement of the last ones (about 40 ms on a kept connection).
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    no_sigpipe(socket);
    return {};
}

Stream::Stream(platform::Fd socket, std::unique_ptr<Transport> transport, int wake)
    : m_socket(std::move(socket)), m_transport(std::move(transport)), m_wake(wake) {}

bool Stream::woken() const {
    if (m_wake < 0)
        return false;
    // A zero timeout makes this a check that never waits. The wake byte is not read, so it stays
    // raised for every later check and wait.
    pollfd wake{m_wake, POLLIN, 0};
    return ::poll(&wake, 1, 0) > 0;
}

// Polls the socket for `events` and the wake descriptor together; when both are ready in one poll,
// the wake-up wins. Any poll error other than EINTR counts as Closed. After an EINTR, the time
// left is computed again from the deadline.
StreamResult<void> Stream::wait(short events, Clock::time_point deadline) {
    for (;;) {
        pollfd fds[2] = {{m_socket.get(), events, 0}, {m_wake, POLLIN, 0}};
        const int n = ::poll(fds, m_wake >= 0 ? 2 : 1, milliseconds_until(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(StreamError::Closed);
        if (m_wake >= 0 && fds[1].revents != 0)
            return std::unexpected(StreamError::Stopped);
        // A hang-up or an error shows in the next call on the socket.
        if (fds[0].revents != 0)
            return {};
        // Nothing was ready, so the timeout ran out, or rounding left a sliver of time; the clock
        // decides which.
        if (Clock::now() >= deadline)
            return std::unexpected(StreamError::TimedOut);
    }
}

// A TLS transport may need to read while writing or to write while reading, so the wait follows
// the status and not the caller's direction.
StreamResult<void> Stream::settle(Transport::Io io, Clock::time_point deadline) {
    switch (io.status) {
    case Transport::Status::Done:
        return {};
    case Transport::Status::WantRead:
        return wait(POLLIN, deadline);
    case Transport::Status::WantWrite:
        return wait(POLLOUT, deadline);
    case Transport::Status::Closed:
        break;
    }
    return std::unexpected(StreamError::Closed);
}

StreamResult<void> Stream::start(Clock::time_point deadline) {
    for (;;) {
        const Transport::Io io = m_transport->start();
        if (io.status == Transport::Status::Done)
            return {};
        if (auto waited = settle(io, deadline); !waited)
            return waited;
    }
}

// Each call appends the result of one successful transport read, at most 16 KiB, to m_buffer,
// waiting as often as needed first.
StreamResult<void> Stream::fill(Clock::time_point deadline) {
    char buffer[16 * 1024];
    for (;;) {
        const Transport::Io io = m_transport->read(buffer, sizeof buffer);
        if (io.status == Transport::Status::Done) {
            m_buffer.append(buffer, io.bytes);
            return {};
        }
        if (auto waited = settle(io, deadline); !waited)
            return waited;
    }
}

StreamResult<void> Stream::await_bytes(Clock::time_point deadline) {
    if (!m_buffer.empty())
        return {};
    return fill(deadline);
}

std::string Stream::take(std::size_t size, std::size_t skip) {
    std::string out = m_buffer.substr(0, size);
    m_buffer.erase(0, skip);
    return out;
}

// Searches only bytes not scanned before, so a head that arrives in many small pieces is not
// searched from its start each time. The limit counts the head without its blank line. A buffer
// past the limit with no blank line yet fails at once instead of reading more.
StreamResult<std::string> Stream::read_head(std::size_t limit, Clock::time_point deadline) {
    std::size_t scanned = 0;
    for (;;) {
        // Blank lines before a head are noise some clients send after a body.
        m_buffer.erase(0, std::min(m_buffer.find_first_not_of("\r\n"), m_buffer.size()));
        if (const auto end = head_end(m_buffer, scanned)) {
            if (end->first > limit)
                return std::unexpected(StreamError::TooLarge);
            return take(end->first, end->second);
        }
        if (m_buffer.size() > limit)
            return std::unexpected(StreamError::TooLarge);
        // A line break at the very end may be the start of the blank line.
        scanned = m_buffer.size() < 2 ? 0 : m_buffer.size() - 2;
        if (auto filled = fill(deadline); !filled)
            return std::unexpected(filled.error());
    }
}

// The limit excludes the line ending. With no LF yet, up to limit+1 bytes may wait, because a line
// of exactly `limit` bytes may be followed by its CR: with limit 4, "abcd\r" still waits for its
// LF.
StreamResult<std::string> Stream::read_line(std::size_t limit, Clock::time_point deadline) {
    for (;;) {
        if (const std::size_t nl = m_buffer.find('\n'); nl != std::string::npos) {
            const std::size_t size = nl > 0 && m_buffer[nl - 1] == '\r' ? nl - 1 : nl;
            if (size > limit)
                return std::unexpected(StreamError::TooLarge);
            return take(size, nl + 1);
        }
        if (m_buffer.size() > limit + 1)
            return std::unexpected(StreamError::TooLarge);
        if (auto filled = fill(deadline); !filled)
            return std::unexpected(filled.error());
    }
}

// Bytes beyond `size` stay buffered for later reads; a size of 0 returns an empty string at once.
StreamResult<std::string> Stream::read_exact(std::size_t size, Clock::time_point deadline) {
    while (m_buffer.size() < size) {
        if (auto filled = fill(deadline); !filled)
            return std::unexpected(filled.error());
    }
    return take(size, size);
}

StreamResult<std::string> Stream::read_some(Clock::time_point deadline) {
    if (auto ready = await_bytes(deadline); !ready)
        return std::unexpected(ready.error());
    return take(m_buffer.size(), m_buffer.size());
}

// After a partial write, the next call passes a pointer further into the same bytes; the TLS
// context is set to accept such a moving buffer.
StreamResult<void> Stream::write_all(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const Transport::Io io = m_transport->write(bytes.data(), bytes.size());
        if (io.status == Transport::Status::Done) {
            bytes.remove_prefix(io.bytes);
            continue;
        }
        if (auto waited = settle(io, deadline); !waited)
            return waited;
    }
    return {};
}

// Shutting down only the write side sends the end of the stream while this side still reads.
// Closing a socket with unread bytes can reset the connection and lose the answer still in flight.
// Reading stops at the peer's close, any error, the deadline, the wake-up, or once 16 MiB have
// been dropped.
void Stream::linger_close(Clock::time_point deadline) {
    m_transport->close_notify();
    ::shutdown(m_socket.get(), SHUT_WR);
    std::size_t dropped = 0;
    // fill's result converts to true only on success, so any StreamError ends the loop.
    while (dropped < kLingerBytes && fill(deadline)) {
        dropped += m_buffer.size();
        m_buffer.clear();
    }
    m_socket.reset();
}

} // namespace http
