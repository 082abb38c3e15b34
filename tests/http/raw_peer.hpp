#pragma once
// The other end of a loopback connection, sending and reading bytes exactly
// as a test gives them (however malformed), for the HTTP server's and
// client's tests. Blocking sockets with a receive timeout, so a test that
// would hang fails instead.
#include "platform/process.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

namespace raw_peer {

// A peer that has gone must not end the test program with SIGPIPE.
inline void no_sigpipe([[maybe_unused]] int fd) {
#ifdef SO_NOSIGPIPE
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#else
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

inline void set_receive_timeout(int fd, std::chrono::milliseconds timeout) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timeval patience{static_cast<time_t>(secs.count()),
                           static_cast<suseconds_t>((timeout - secs).count() * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}

/// A client connected to 127.0.0.1:port; invalid when nothing listens.
inline platform::Fd connect_to(uint16_t port,
                               std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    platform::Fd socket(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return {};
    set_receive_timeout(socket.get(), timeout);
    no_sigpipe(socket.get());
    return socket;
}

inline bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), 0);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

/// Everything until the peer closes (or the receive timeout passes).
inline std::string read_to_end(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

/// Reads until `marker` has arrived (or the peer closes, or the timeout
/// passes); gives all that was read.
inline std::string read_until(int fd, std::string_view marker) {
    std::string out;
    char c;
    while (out.find(marker) == std::string::npos && ::read(fd, &c, 1) == 1)
        out += c;
    return out;
}

/// Whether the peer has closed: a read gives the end of the stream (bytes
/// still on their way are read and dropped).
inline bool closed_by_peer(int fd) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    }
    return n == 0;
}

/// A listener on 127.0.0.1 at a port the system picks.
struct Listener {
    platform::Fd socket;
    uint16_t port = 0;
};

inline Listener listen_loopback() {
    Listener listener{platform::Fd(::socket(AF_INET, SOCK_STREAM, 0))};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener.socket.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener.socket.get(), 16) != 0 ||
        ::getsockname(listener.socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return {};
    listener.port = ntohs(address.sin_port);
    return listener;
}

} // namespace raw_peer
