/*
 * Test-side HTTP/1.1 client that opens one loopback connection per request, writes the whole
 * request, then reads the final answer's head and its body through a Stream. fetch_streaming sets
 * the order: connect by a deadline, send, read heads until a final one, pick the body framing from
 * that head, then hand body bytes to a sink. fetch wraps it with a sink that collects the body
 * into a string. Each wait gets a fresh deadline of `timeout`, so the bound applies to each read,
 * not to the whole exchange.
 */
#include "support/http_client.hpp"

#include "support/http_stream.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace http {

namespace {

// Upper bound for the answer's head; a longer head makes read_head fail with TooLarge, which why()
// reports.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxChunkLine = 1024;

using Sink = std::function<bool(std::string_view)>;

std::string why(StreamError error) {
    switch (error) {
    case StreamError::Closed:
        return "the connection closed";
    case StreamError::TimedOut:
        return "the server did not answer in time";
    case StreamError::Stopped:
        return "stopped";
    case StreamError::TooLarge:
        return "the answer's head or a chunk line is too long";
    }
    // Reached only for a value outside the listed enumerators.
    return "failed";
}

// `ok` is false when the body ends early; an error is a read that failed.
Result<bool> fail_read(StreamError error) {
    return fail("reading the answer: " + why(error));
}

// Reads errno, so it must run right after the failing call, before anything else can overwrite it.
std::string system_error(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

Result<platform::Fd> connect_loopback(uint16_t port, Clock::time_point deadline) {
    platform::Fd socket(::socket(AF_INET, SOCK_STREAM, 0));
    if (!socket)
        return fail(system_error("socket"));
    TRY(prepare_socket(socket.get()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A connect that succeeds at once returns here; EINPROGRESS or EINTR means the connect goes on
    // in the background, and its outcome is learned by polling for writability.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (errno != EINPROGRESS && errno != EINTR)
        return fail(system_error("connect"));
    for (;;) {
        pollfd writable{socket.get(), POLLOUT, 0};
        // Rounded up so that a remainder under a millisecond still waits 1 ms instead of 0; a past
        // deadline is clamped to 0, so poll returns at once and a result of 0 reports the timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int n = ::poll(&writable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return fail("connect: timed out");
        break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // Writability only says that the attempt finished; SO_ERROR says whether it succeeded. If
    // getsockopt itself fails, `error` stays 0 and errno is reported instead.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return fail(std::string("connect: ") + std::strerror(error != 0 ? error : errno));
    return socket;
}

std::string request_text(uint16_t port, const ClientRequest& request) {
    std::string out = request.method + " " + request.target + " HTTP/1.1\r\n";
    // Host always names the loopback address and port; the test's own headers follow unchanged.
    out += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const auto& [name, value] : request.headers.fields())
        out += name + ": " + value + "\r\n";
    // POST, PUT and PATCH always carry a length, such as "Content-Length: 0" for an empty body;
    // other methods get one only when the body is non-empty.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
        request.method == "PATCH")
        out += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    // Asking for close keeps each connection to one exchange, and lets an answer without length or
    // chunking be read up to the close.
    out += "Connection: close\r\n\r\n";
    return out + request.body;
}

// The final answer's head; interim answers (100 Continue) are passed over.
Result<ResponseHead> read_response_head(Stream& stream, std::chrono::milliseconds timeout) {
    for (;;) {
        const auto text = stream.read_head(kMaxHead, Clock::now() + timeout);
        if (!text)
            return fail("reading the answer: " + why(text.error()));
        auto head = TRY(parse_response_head(*text));
        // 101 is returned like a final status; any other 1xx head is dropped and the next head is
        // read with a fresh deadline.
        if (head.status >= 200 || head.status == 101)
            return head;
    }
}

Result<bool> read_length(Stream& stream, uint64_t length, const Sink& sink,
                         std::chrono::milliseconds timeout) {
    while (length > 0) {
        auto piece = stream.read_some(Clock::now() + timeout);
        if (!piece)
            return fail_read(piece.error());
        // Bytes past the announced length are cut off: with 3 bytes left and an 8-byte piece, only
        // 3 reach the sink and the loop ends.
        if (piece->size() > length)
            piece->resize(static_cast<std::size_t>(length));
        length -= piece->size();
        if (!sink(*piece))
            return false;
    }
    return true;
}

Result<bool> read_chunks(Stream& stream, const Sink& sink, std::chrono::milliseconds timeout) {
    for (;;) {
        const auto line = stream.read_line(kMaxChunkLine, Clock::now() + timeout);
        if (!line)
            return fail_read(line.error());
        const auto size = parse_chunk_size(*line);
        if (!size)
            return fail("reading the answer: a chunk size is malformed");
        if (*size == 0)
            return true; // trailers, if any, are not read: the connection ends here
        const auto data =
            stream.read_exact(static_cast<std::size_t>(*size), Clock::now() + timeout);
        if (!data)
            return fail_read(data.error());
        if (!sink(*data))
            return false;
        // Consumes the line that ends the chunk's data, before the next size line.
        if (const auto end = stream.read_line(0, Clock::now() + timeout); !end)
            return fail_read(end.error());
    }
}

Result<bool> read_to_close(Stream& stream, const Sink& sink, std::chrono::milliseconds timeout) {
    for (;;) {
        const auto piece = stream.read_some(Clock::now() + timeout);
        // Here the peer closing is the normal end of the body, not an error.
        if (!piece && piece.error() == StreamError::Closed)
            return true;
        if (!piece)
            return fail_read(piece.error());
        if (!sink(*piece))
            return false;
    }
}

Result<bool> read_body(Stream& stream, const Framing& framing, const Sink& sink,
                       std::chrono::milliseconds timeout) {
    switch (framing.kind) {
    case Framing::Kind::None:
        return true;
    case Framing::Kind::Length:
        return read_length(stream, framing.length, sink, timeout);
    case Framing::Kind::Chunked:
        return read_chunks(stream, sink, timeout);
    case Framing::Kind::UntilClose:
        break;
    }
    // UntilClose, and any kind the switch does not list, reads until the peer closes.
    return read_to_close(stream, sink, timeout);
}

} // namespace

Result<ClientResponse> fetch_streaming(uint16_t port, const ClientRequest& request,
                                       const Sink& on_body, std::chrono::milliseconds timeout) {
    auto socket = TRY(connect_loopback(port, Clock::now() + timeout));
    const int fd = socket.get();
    Stream stream(std::move(socket), plain_transport(fd), -1);
    // A server may answer before it has read the whole request (a refusal of
    // a body too large) and close: its answer is read all the same.
    const auto sent = stream.write_all(request_text(port, request), Clock::now() + timeout);
    // The write's error matters only when no head can be read.
    auto head = read_response_head(stream, timeout);
    if (!head && !sent)
        return fail("sending the request: " + why(sent.error()));
    if (!head)
        return std::unexpected(head.error());
    // The request method counts too: an answer to HEAD has no body to read.
    const Framing framing = TRY(response_framing(head->headers, request.method, head->status));
    // An early stop by on_body yields false here, which is not an error; status and headers are
    // still returned, with an empty body.
    TRY(read_body(stream, framing, on_body, timeout));
    return ClientResponse{head->status, std::move(head->headers), {}};
}

Result<ClientResponse> fetch(uint16_t port, const ClientRequest& request,
                             std::chrono::milliseconds timeout) {
    std::string body;
    auto response = TRY(fetch_streaming(
        port, request,
        [&body](std::string_view piece) {
            // Appends each piece and always asks for more, so the body is read to its end.
            body += piece;
            return true;
        },
        timeout));
    response.body = std::move(body);
    return response;
}

} // namespace http
