#pragma once
// One connection of the loopback HTTP server or client: reads and writes
// with a deadline on a non-blocking socket, plain or through TLS, and a wait
// that a shared wake-up (the server's stop) ends at once. POSIX calls only,
// the same on Linux and macOS.
#include "app/result.hpp"
#include "platform/process.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace http {

using Clock = std::chrono::steady_clock;

/// Why bytes did not come or go.
enum class StreamError {
    Closed,   ///< the peer closed the connection or reset it
    TimedOut, ///< the deadline passed
    Stopped,  ///< the wake-up was raised
    TooLarge, ///< more came than the reader takes
};
template <class T> using StreamResult = std::expected<T, StreamError>;

/// The bytes of a connection: plain TCP, or TLS over it. Calls never wait;
/// they say what they would wait for.
class Transport {
  public:
    enum class Status { Done, WantRead, WantWrite, Closed };
    struct Io {
        Status status = Status::Done;
        std::size_t bytes = 0;
    };
    virtual ~Transport() = default;
    /// Takes the connection's own first steps (TLS: the handshake).
    virtual Io start() { return {}; }
    virtual Io read(char* into, std::size_t size) = 0;
    virtual Io write(const char* from, std::size_t size) = 0;
    /// Tells the peer that no more comes, where the protocol has a word for it.
    virtual void close_notify() {}
};

/// A TCP connection's bytes as they are.
std::unique_ptr<Transport> plain_transport(int socket);

/// Makes a descriptor close when a child program starts and never block.
Result<void> prepare_descriptor(int fd);
/// Makes a socket fit for a Stream: prepared as above, with no delayed small writes, and no SIGPIPE
/// when the peer has gone (the socket's own option where the system has one, else the signal is
/// ignored).
Result<void> prepare_socket(int socket);

class Stream {
  public:
    /// `wake` is a descriptor (or -1) whose becoming readable ends every wait.
    Stream(platform::Fd socket, std::unique_ptr<Transport> transport, int wake);
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    /// The transport's first steps (a TLS handshake); nothing for plain TCP.
    StreamResult<void> start(Clock::time_point deadline);
    /// Waits until bytes are there to read (or the peer has closed).
    StreamResult<void> await_bytes(Clock::time_point deadline);
    /// The text before the next blank line, at most `limit` bytes; the blank
    /// line is taken too, the bytes after it stay.
    StreamResult<std::string> read_head(std::size_t limit, Clock::time_point deadline);
    /// One line without its CRLF or LF, at most `limit` bytes.
    StreamResult<std::string> read_line(std::size_t limit, Clock::time_point deadline);
    StreamResult<std::string> read_exact(std::size_t size, Clock::time_point deadline);
    /// What has been read and not taken, else what the next read brings.
    StreamResult<std::string> read_some(Clock::time_point deadline);
    StreamResult<void> write_all(std::string_view bytes, Clock::time_point deadline);
    /// Whether the wake-up has been raised.
    bool woken() const;
    /// Ends the connection so that the peer reads all that was written: says
    /// so, stops writing, and drops what the peer still sends until it closes
    /// (or the deadline passes, or too much came).
    void linger_close(Clock::time_point deadline);

  private:
    StreamResult<void> fill(Clock::time_point deadline);
    StreamResult<void> wait(short events, Clock::time_point deadline);
    StreamResult<void> settle(Transport::Io io, Clock::time_point deadline);
    std::string take(std::size_t size, std::size_t skip);

    platform::Fd m_socket;
    std::unique_ptr<Transport> m_transport;
    int m_wake;
    std::string m_buffer;
};

} // namespace http
