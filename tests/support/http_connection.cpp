/*
 * Server side of one loopback HTTP/1.1 connection. serve_connection waits for bytes; exchange then
 * reads a head, lets the gate refuse early, checks framing and size limits, reads the whole body,
 * calls the answer function and writes the response. send and send_streamed choose between a
 * buffered body, with single byte ranges for GET and HEAD, and a body written as the answer's
 * stream produces it. Each exchange returns Next, which decides whether the loop reads another
 * request, lingers before closing, or drops the connection at once; failed writes and cut bodies
 * lead to Drop.
 */
#include "support/http_connection.hpp"

#include <algorithm>

namespace http {

namespace {

// How long a connection that ends after its answer still reads what the peer
// sends, so that the peer reads the answer instead of a reset.
constexpr std::chrono::seconds kLinger{2};
// A chunk's size line and a trailer line are short.
constexpr std::size_t kMaxChunkLine = 1024;
// A whole body is written in pieces, each with the write timeout of its own.
constexpr std::size_t kWritePiece = 64 * 1024;

// What becomes of the connection after an exchange.
enum class Next {
    Keep,   ///< read the next request
    Linger, ///< the answer said "Connection: close": end it politely
    Drop,   ///< the peer has gone or a body was cut: end it now
};

// Whether the answer offers keep-alive or announces "Connection: close".
enum class Persist { No, Yes };

// Lost means the stream failed or closed mid-body, so no answer is sent; TooLarge and Malformed
// are answered with 413 and 400.
enum class BodyError { TooLarge, Malformed, Lost };
template <class T> using BodyResult = std::expected<T, BodyError>;

// A line over its limit (TooLarge from the stream) becomes the caller's chosen error; every other
// stream failure means the peer is gone.
BodyError lost_or(StreamError error, BodyError too_large) {
    return error == StreamError::TooLarge ? too_large : BodyError::Lost;
}

// A stream's body, written as it is made: chunked, or counted against the
// announced length.
class BodySink final : public BodyWriter {
  public:
    BodySink(Stream& stream, std::optional<uint64_t> length, std::chrono::milliseconds timeout)
        : m_stream(stream), m_length(length), m_timeout(timeout) {}

    bool write(std::string_view bytes) override {
        // Once a write has failed, or the stream reports that it was woken, every later write is
        // refused, so the answer's producer can stop.
        if (!m_ok || m_stream.woken())
            return m_ok = false;
        // A producer that passes the announced length is cut at it and marked failed: with length
        // 10, 8 bytes written and 5 offered, 2 bytes go out and whole() turns false.
        if (m_length && bytes.size() > *m_length - m_written) {
            bytes = bytes.substr(0, *m_length - m_written);
            m_ok = false;
        }
        // Without a length each write becomes a chunk of its own; chunk() gives nothing for empty
        // bytes.
        const std::string framed = m_length ? std::string() : chunk(bytes);
        const bool sent =
            m_stream.write_all(m_length ? bytes : framed, Clock::now() + m_timeout).has_value();
        // Counts the bytes handed over even when the write failed; m_ok carries the failure.
        m_written += bytes.size();
        m_ok = m_ok && sent;
        return m_ok;
    }

    /// Whether every write went out and an announced length was reached.
    bool whole() const { return m_ok && (!m_length || m_written == *m_length); }

  private:
    Stream& m_stream;
    std::optional<uint64_t> m_length;
    std::chrono::milliseconds m_timeout;
    uint64_t m_written = 0;
    bool m_ok = true;
};

bool persists(const RequestHead& head) {
    // HTTP/1.0 connections end after one answer; this server never keeps them.
    const auto connection = head.headers.get("Connection");
    // Keeps the connection only for HTTP/1.1 without a close token, so "Connection: keep-alive,
    // close" ends it.
    return head.minor_version == 1 && !(connection && has_token(*connection, "close"));
}

bool expects_continue(const RequestHead& head, const Framing& framing) {
    const auto expect = head.headers.get("Expect");
    // Only an HTTP/1.1 request that has a body is told to continue.
    return head.minor_version == 1 && framing.kind != Framing::Kind::None && expect &&
           same_name(*expect, "100-continue");
}

BodyResult<std::string> read_chunked(Stream& stream, std::size_t limit,
                                     Clock::time_point deadline) {
    std::string body;
    for (;;) {
        const auto line = stream.read_line(kMaxChunkLine, deadline);
        if (!line)
            return std::unexpected(lost_or(line.error(), BodyError::Malformed));
        const auto size = parse_chunk_size(*line);
        if (!size)
            return std::unexpected(BodyError::Malformed);
        if (*size == 0)
            break;
        // Checked before each chunk is read; body never passes the limit, so the subtraction
        // cannot wrap. With limit 100, 90 bytes read and a chunk of 20, the result is TooLarge
        // without reading the chunk.
        if (*size > limit - body.size())
            return std::unexpected(BodyError::TooLarge);
        const auto data = stream.read_exact(static_cast<std::size_t>(*size), deadline);
        if (!data)
            return std::unexpected(BodyError::Lost);
        body += *data;
        // Consumes the line that ends the chunk's data.
        const auto end = stream.read_line(0, deadline);
        if (!end)
            return std::unexpected(lost_or(end.error(), BodyError::Malformed));
    }
    // Trailer fields, dropped, up to the blank line.
    for (;;) {
        const auto line = stream.read_line(kMaxChunkLine, deadline);
        if (!line)
            return std::unexpected(lost_or(line.error(), BodyError::Malformed));
        if (line->empty())
            return body;
    }
}

BodyResult<std::string> read_body(Stream& stream, const Framing& framing, std::size_t limit,
                                  Clock::time_point deadline) {
    switch (framing.kind) {
    case Framing::Kind::Length: {
        // An announced length over the limit is refused before any body byte is read.
        if (framing.length > limit)
            return std::unexpected(BodyError::TooLarge);
        auto data = stream.read_exact(static_cast<std::size_t>(framing.length), deadline);
        if (!data)
            return std::unexpected(BodyError::Lost);
        return std::move(*data);
    }
    case Framing::Kind::Chunked:
        return read_chunked(stream, limit, deadline);
    // A request without Content-Length or chunking has an empty body; a request body is never read
    // until close.
    case Framing::Kind::None:
    case Framing::Kind::UntilClose:
        break;
    }
    return std::string();
}

// One range of a whole body when the request asks for it.
Response with_range(Response response, const Request& request, const ServerOptions& options) {
    // Ranges apply only to a whole 200 body held in memory, not to a streamed body or another
    // status.
    if (response.status != 200 || response.stream)
        return response;
    const uint64_t size = response.body.size();
    const RangeRequest range = parse_range(request.header("Range"), size);
    switch (range.kind) {
    case RangeRequest::Kind::Whole:
        return response;
    case RangeRequest::Kind::Part:
        // For example "bytes=2-5" on 10 bytes gives 206, "Content-Range: bytes 2-5/10" and the 4
        // bytes from offset 2.
        response.status = 206;
        response.headers.set("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                  std::to_string(range.last) + "/" +
                                                  std::to_string(size));
        response.body =
            response.body.substr(static_cast<std::size_t>(range.first),
                                 static_cast<std::size_t>(range.last - range.first + 1));
        return response;
    case RangeRequest::Kind::Unsatisfiable:
        break;
    }
    // An unsatisfiable range replaces the answer with the refusal, which carries the body's size
    // in Content-Range.
    Response refused = options.refusal(416);
    refused.headers.set("Content-Range", "bytes */" + std::to_string(size));
    return refused;
}

std::string head_text(const Response& response, std::optional<uint64_t> length, Persist persist,
                      const ServerOptions& options) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      std::string(reason_phrase(response.status)) + "\r\n";
    for (const auto& [name, value] : response.headers.fields())
        out += name + ": " + value + "\r\n";
    // A known length gives Content-Length, otherwise the body is chunked; for HEAD it is still the
    // length of the body that is not sent.
    out += length ? "Content-Length: " + std::to_string(*length) + "\r\n"
                  : "Transfer-Encoding: chunked\r\n";
    if (persist == Persist::Yes) {
        // Truncated to whole seconds: 1500 ms announces timeout=1.
        const auto idle = std::chrono::duration_cast<std::chrono::seconds>(options.idle_timeout);
        out += "Keep-Alive: timeout=" + std::to_string(idle.count()) + "\r\n";
    } else {
        out += "Connection: close\r\n";
    }
    return out + "\r\n";
}

bool write_in_pieces(Stream& stream, std::string_view bytes, std::chrono::milliseconds timeout) {
    while (!bytes.empty()) {
        // Each piece of at most 64 KiB gets its own deadline, so a large answer is not held to a
        // single write timeout.
        const std::string_view piece = bytes.substr(0, kWritePiece);
        if (!stream.write_all(piece, Clock::now() + timeout))
            return false;
        bytes.remove_prefix(piece.size());
    }
    return true;
}

Next after_answer(Persist persist) {
    return persist == Persist::Yes ? Next::Keep : Next::Linger;
}

Next send_streamed(Stream& stream, const Response& response, bool head_only, Persist persist,
                   const ServerOptions& options) {
    // The head goes out before the producer runs, so a later failure cannot change the status; the
    // peer learns of it only by the connection dropping.
    if (!write_in_pieces(stream, head_text(response, response.length, persist, options),
                         options.write_timeout))
        return Next::Drop;
    if (head_only)
        return after_answer(persist);
    BodySink sink(stream, response.length, options.write_timeout);
    const bool whole = response.stream(sink) && sink.whole();
    if (!whole)
        return Next::Drop;
    // Only a chunked body needs the closing zero-size chunk.
    if (!response.length && !stream.write_all(kLastChunk, Clock::now() + options.write_timeout))
        return Next::Drop;
    return after_answer(persist);
}

Next send(Stream& stream, const Request& request, const Response& given, Persist persist,
          const ServerOptions& options) {
    const bool head_only = request.method == "HEAD";
    if (given.stream)
        return send_streamed(stream, given, head_only, persist, options);
    const Response response =
        request.method == "GET" || head_only ? with_range(given, request, options) : given;
    std::string out = head_text(response, response.body.size(), persist, options);
    if (!head_only)
        out += response.body;
    return write_in_pieces(stream, out, options.write_timeout) ? after_answer(persist) : Next::Drop;
}

Next refuse(Stream& stream, int status, const ServerOptions& options) {
    // send needs a request; GET makes it write the refusal's body, which HEAD would leave out.
    Request unread;
    unread.method = "GET";
    return send(stream, unread, options.refusal(status), Persist::No, options);
}

Next exchange(Stream& stream, const ServerOptions& options,
              const std::function<Response(const Request&)>& answer) {
    // One deadline covers both the head and the body of the request.
    const auto deadline = Clock::now() + options.request_timeout;
    auto text = stream.read_head(options.max_head_bytes, deadline);
    if (!text)
        return text.error() == StreamError::TooLarge ? refuse(stream, 431, options) : Next::Drop;
    auto head = parse_request_head(*text);
    if (!head)
        return refuse(stream, 400, options);
    Request request;
    static_cast<RequestHead&>(request) = std::move(*head);
    // The gate sees the head before any body is read; its refusal ends the connection, with
    // lingering to absorb the body the peer may still send.
    if (options.gate) {
        if (const auto refused = options.gate(request))
            return send(stream, request, *refused, Persist::No, options);
    }
    const auto framing = request_framing(request.headers);
    if (!framing)
        return refuse(stream, 400, options);
    // A Content-Length that is too big is refused before a 100 Continue could invite the body.
    if (framing->kind == Framing::Kind::Length && framing->length > options.max_body_bytes)
        return refuse(stream, 413, options);
    if (expects_continue(request, *framing) &&
        !stream.write_all("HTTP/1.1 100 Continue\r\n\r\n", deadline))
        return Next::Drop;
    auto body = read_body(stream, *framing, options.max_body_bytes, deadline);
    // A cut body leaves nothing to answer; TooLarge and Malformed become 413 and 400.
    if (!body && body.error() == BodyError::Lost)
        return Next::Drop;
    if (!body)
        return refuse(stream, body.error() == BodyError::TooLarge ? 413 : 400, options);
    request.body = std::move(*body);
    const Persist persist = persists(request) ? Persist::Yes : Persist::No;
    return send(stream, request, answer(request), persist, options);
}

} // namespace

void serve_connection(Stream& stream, const ServerOptions& options,
                      const std::function<Response(const Request&)>& answer) {
    // Returns without an answer if the stream cannot start before the request timeout.
    if (!stream.start(Clock::now() + options.request_timeout))
        return;
    for (;;) {
        // Between requests the peer may stay silent for at most the idle timeout.
        if (!stream.await_bytes(Clock::now() + options.idle_timeout))
            return;
        const Next next = exchange(stream, options, answer);
        // A kept connection still ends once the stream has been woken.
        if (next == Next::Keep && !stream.woken())
            continue;
        // Linger, and Keep after waking, close politely; Drop just returns.
        if (next != Next::Drop)
            stream.linger_close(Clock::now() + kLinger);
        return;
    }
}

} // namespace http
