#pragma once
// The text of HTTP/1.1 messages as the loopback server and client of the test
// harness read and write it: heads, header fields, body framing, chunk sizes
// and byte ranges. Pure functions on strings; nothing here touches a socket.
#include "app/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

/// Header fields in the order they came or will go; names compare without
/// regard to case.
class Headers {
  public:
    Headers() = default;
    Headers(std::initializer_list<std::pair<std::string, std::string>> fields) : m_fields(fields) {}

    void add(std::string name, std::string value);
    /// Replaces every field of the name by one.
    void set(std::string name, std::string value);
    /// The first value of the field.
    std::optional<std::string_view> get(std::string_view name) const;
    /// Every value of the field, in order.
    std::vector<std::string_view> all(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return m_fields; }

  private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

/// ASCII comparison without regard to case.
bool same_name(std::string_view a, std::string_view b);
/// Whether a comma-separated field value ("keep-alive, Upgrade") holds the token.
bool has_token(std::string_view list, std::string_view token);

struct RequestHead {
    std::string method;
    std::string target;                                     ///< as sent: path and query
    std::string path;                                       ///< percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> query; ///< decoded, '+' as a space
    int minor_version = 1;                                  ///< the x of HTTP/1.x
    Headers headers;
};

struct ResponseHead {
    int status = 0;
    int minor_version = 1;
    Headers headers;
};

/// A request's head: the text before the blank line that ends it, lines
/// ended by CRLF or a bare LF. Refuses what a careful server refuses: a
/// request line that is not "METHOD /target HTTP/1.x", a field without a
/// name, white space before a colon, a folded line, control characters.
Result<RequestHead> parse_request_head(std::string_view text);
/// A response's head, read as strictly.
Result<ResponseHead> parse_response_head(std::string_view text);

/// Percent-decoding (with '+' as a space where `plus` says so); nothing for a
/// malformed escape.
enum class Plus { Literal, Space };
std::optional<std::string> percent_decode(std::string_view text, Plus plus);

/// How a message's body is delimited.
struct Framing {
    enum class Kind { None, Length, Chunked, UntilClose };
    Kind kind = Kind::None;
    uint64_t length = 0; ///< for Length
};
/// A request body's framing: Content-Length, chunked, or none. Refuses what
/// two readers could take differently: both fields, lengths that disagree,
/// a length that is no plain number, a coding other than chunked alone.
Result<Framing> request_framing(const Headers& headers);
/// A response body's framing for a request of `method`.
Result<Framing> response_framing(const Headers& headers, std::string_view method, int status);

/// The size on a chunk's size line (hex digits, then extensions after ';').
std::optional<uint64_t> parse_chunk_size(std::string_view line);
/// One chunk of a chunked body; empty data gives nothing (an empty chunk
/// would end the body).
std::string chunk(std::string_view data);
/// The chunk that ends a chunked body.
inline constexpr std::string_view kLastChunk = "0\r\n\r\n";

/// What a Range field asks of a body of some size. Only one range of bytes
/// is served; anything else (several ranges, another unit, a field that does
/// not parse) gets the whole body, as the standard allows.
struct RangeRequest {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    uint64_t first = 0; ///< for Part: the first and last byte, inclusive
    uint64_t last = 0;
};
RangeRequest parse_range(std::optional<std::string_view> field, uint64_t size);

/// The reason phrase of a status ("Not Found"); "Unknown" for others.
std::string_view reason_phrase(int status);

} // namespace http
