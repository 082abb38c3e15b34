// The test harness's HTTP message text: what the loopback server takes as a
// request and what it refuses, body framing, chunk sizes and byte ranges.
#include "support/http_message.hpp"

#include <gtest/gtest.h>

using namespace http;

// The head mixes CRLF and bare LF line ends, percent escapes in both path and query, a '+' in the
// query, a key with no value, blanks around a header value and one field sent under two spellings,
// so a single parse checks each of those rules.
TEST(HttpMessage, request_heads_are_read_and_malformed_ones_refused) {
    const auto head = parse_request_head("POST /a%20b/c?token=x%2By&flag&q=a+b HTTP/1.1\r\n"
                                         "Host: 127.0.0.1\r\n"
                                         "X-Bridge-Token:  \tsecret\t \r\n"
                                         "Cookie: a=1\n" // a bare LF ends a line too
                                         "cookie: bridge_token=t");
    // When the parse fails, error() carries the reason, so the failure message shows why rather
    // than just that it failed.
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->method, "POST");
    // target keeps the text exactly as sent, escapes included, while path and query hold the
    // decoded forms checked below.
    EXPECT_EQ(head->target, "/a%20b/c?token=x%2By&flag&q=a+b");
    EXPECT_EQ(head->path, "/a b/c");
    using Query = std::vector<std::pair<std::string, std::string>>;
    // In the query, '+' reads as a space while %2B gives a literal plus: "x%2By" becomes "x+y" and
    // "a+b" becomes "a b". A key without '=' gets an empty value, and pairs keep the order they
    // were sent in.
    EXPECT_EQ(head->query, (Query{{"token", "x+y"}, {"flag", ""}, {"q", "a b"}}));
    EXPECT_EQ(head->minor_version, 1);
    // Header names match regardless of case, and spaces and tabs around a value are dropped: "
    // \tsecret\t " gives "secret".
    EXPECT_EQ(head->headers.get("x-bridge-token"), "secret");
    // all() gives every value of a repeated field in arrival order, gathering both spellings of
    // the name into one list.
    EXPECT_EQ(head->headers.all("COOKIE"),
              (std::vector<std::string_view>{"a=1", "bridge_token=t"}));
    EXPECT_EQ(head->headers.get("Missing"), std::nullopt);

    // Each refused text breaks one rule of an otherwise plain head, so each case pins that rule
    // alone. The NUL case is built with an explicit length of 24 so that the string keeps the NUL
    // and the "b" after it instead of ending at the NUL.
    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"empty", ""},
        {"no version", "GET /"},
        {"two spaces", "GET  / HTTP/1.1"},
        {"HTTP/2", "GET / HTTP/2.0"},
        {"lower-case version", "GET / http/1.1"},
        {"method not a token", "GE(T / HTTP/1.1"},
        {"absolute target", "GET http://127.0.0.1/ HTTP/1.1"},
        {"target with a control character", std::string("GET /a\x01 HTTP/1.1")},
        {"malformed escape in the path", "GET /%zz HTTP/1.1"},
        {"cut escape in the path", "GET /a% HTTP/1.1"},
        {"malformed escape in the query", "GET /?token=%4 HTTP/1.1"},
        {"header without a colon", "GET / HTTP/1.1\r\nHost 127.0.0.1"},
        {"blank before the colon", "GET / HTTP/1.1\r\nHost : 127.0.0.1"},
        {"folded line", "GET / HTTP/1.1\r\nX-A: 1\r\n  continued"},
        {"empty name", "GET / HTTP/1.1\r\n: value"},
        {"NUL in a value", std::string("GET / HTTP/1.1\r\nX-A: a\0b", 24)},
        {"CR inside a value", "GET / HTTP/1.1\r\nX-A: a\rb"},
    };
    // EXPECT rather than ASSERT lets every wrongly accepted case be reported in one run, each
    // named by its what.
    for (const auto& c : refused)
        EXPECT_FALSE(parse_request_head(c.text)) << c.what;
}

// A status must be exactly three digits from 100 up. The reason phrase may be empty, or absent
// together with its space. Only HTTP/1.0 and HTTP/1.1 are taken.
TEST(HttpMessage, response_heads_with_and_without_a_reason) {
    const struct {
        std::string text;
        // 0 can mark a refusal because no accepted status is below 100.
        int status; // 0: refused
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2", 200},
        {"HTTP/1.0 404 Not Found", 404},
        {"HTTP/1.1 204 ", 204},
        {"HTTP/1.1 503", 503},
        {"HTTP/1.1 20 OK", 0},
        {"HTTP/1.1 2000 OK", 0},
        {"HTTP/1.1 099 Low", 0},
        {"HTTP/1.1 abc OK", 0},
        {"HTTP/3 200 OK", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        const auto head = parse_response_head(c.text);
        // A refused head maps to 0, so refused and accepted cases share one comparison.
        EXPECT_EQ(head ? head->status : 0, c.status) << c.text;
    }
}

// A request is refused when its body could be framed two ways. That covers lengths that disagree,
// a length that is not plain unsigned decimal, Content-Length together with Transfer-Encoding, and
// any coding other than a lone chunked.
TEST(HttpMessage, body_framing_refuses_what_two_readers_could_take_differently) {
    using Kind = Framing::Kind;
    const struct {
        const char* what;
        Headers headers;
        // An empty optional marks a refusal. length stays 0 for every kind but Length.
        std::optional<Kind> kind; // nothing: refused
        uint64_t length = 0;
    } cases[] = {
        {"no body", {}, Kind::None},
        {"a length", {{"Content-Length", "42"}}, Kind::Length, 42},
        {"the same length twice",
         {{"Content-Length", "7"}, {"content-length", "7"}},
         Kind::Length,
         7},
        {"a list of the same length", {{"Content-Length", "7, 7"}}, Kind::Length, 7},
        {"the largest length",
         {{"Content-Length", "18446744073709551615"}},
         Kind::Length,
         UINT64_MAX},
        {"chunked", {{"Transfer-Encoding", "Chunked"}}, Kind::Chunked},
        {"lengths that disagree", {{"Content-Length", "7"}, {"Content-Length", "8"}}, {}},
        {"a signed length", {{"Content-Length", "+7"}}, {}},
        {"a negative length", {{"Content-Length", "-1"}}, {}},
        {"a hex length", {{"Content-Length", "0x10"}}, {}},
        {"an empty length", {{"Content-Length", ""}}, {}},
        {"a length past 64 bits", {{"Content-Length", "18446744073709551616"}}, {}},
        {"both fields", {{"Content-Length", "3"}, {"Transfer-Encoding", "chunked"}}, {}},
        {"a coding before chunked", {{"Transfer-Encoding", "gzip, chunked"}}, {}},
        {"a coding alone", {{"Transfer-Encoding", "gzip"}}, {}},
    };
    // The length bound is exact. 18446744073709551615 is the largest uint64_t and is taken, while
    // one more overflows and is refused rather than wrapping to 0.
    for (const auto& c : cases) {
        const auto framing = request_framing(c.headers);
        // ASSERT so a refused framing is never dereferenced below.
        ASSERT_EQ(framing.has_value(), c.kind.has_value()) << c.what;
        if (!framing)
            continue;
        EXPECT_EQ(framing->kind, *c.kind) << c.what;
        EXPECT_EQ(framing->length, c.length) << c.what;
    }

    // An answer without a length runs to the connection's end, except where
    // it can have no body at all.
    const Headers none;
    // For a response without a length, the body runs until the connection closes. An answer to
    // HEAD, a 204 and a 304 have no body whatever their headers say.
    EXPECT_EQ(response_framing(none, "GET", 200)->kind, Kind::UntilClose);
    EXPECT_EQ(response_framing({{"Content-Length", "5"}}, "HEAD", 200)->kind, Kind::None);
    EXPECT_EQ(response_framing(none, "GET", 204)->kind, Kind::None);
    EXPECT_EQ(response_framing(none, "GET", 304)->kind, Kind::None);
    // Unlike a request, a response whose codings do not end in chunked is read until close rather
    // than refused. "gzip, chunked" is framed by its last coding.
    EXPECT_EQ(response_framing({{"Transfer-Encoding", "gzip"}}, "GET", 200)->kind,
              Kind::UntilClose);
    EXPECT_EQ(response_framing({{"Transfer-Encoding", "gzip, chunked"}}, "GET", 200)->kind,
              Kind::Chunked);
}

// A chunk is its size in lower-case hex with no leading zeros, then CRLF, the data, and CRLF; 255
// bytes give "ff".
TEST(HttpMessage, chunks_are_framed_and_their_sizes_read) {
    EXPECT_EQ(chunk("hello"), "5\r\nhello\r\n");
    EXPECT_EQ(chunk(std::string(255, 'x')), "ff\r\n" + std::string(255, 'x') + "\r\n");
    EXPECT_EQ(chunk(""), "") << "an empty chunk would end the body";

    // A size is hex digits of either case, with no sign or 0x prefix, and at least one digit is
    // needed. Blanks and anything from ';' on are an extension and are ignored.
    const struct {
        const char* line;
        std::optional<uint64_t> size;
    } cases[] = {
        {"0", 0},
        {"1a", 26},
        {"FF", 255},
        {"10;name=value", 16},
        {"10 ; ext", 16},
        {"ffffffffffffffff", UINT64_MAX},
        {"", std::nullopt},
        {";ext", std::nullopt},
        {"-1", std::nullopt},
        {"0x10", std::nullopt},
        {"g", std::nullopt},
        {"10000000000000000", std::nullopt}, // 17 digits: past 64 bits
    };
    // "10000000000000000" is 16 to the power 16, one past UINT64_MAX, so sixteen f's is the
    // largest size and any seventeenth digit overflows.
    for (const auto& c : cases)
        EXPECT_EQ(parse_chunk_size(c.line), c.size) << c.line;
}

// Only a single range in bytes is honoured, and the unit matches regardless of case.
TEST(HttpMessage, one_byte_range_is_served_and_others_get_the_whole_body) {
    using Kind = RangeRequest::Kind;
    const struct {
        std::optional<std::string_view> field;
        uint64_t size;
        Kind kind;
        // first and last are inclusive byte offsets, and they are compared only for Part.
        uint64_t first = 0, last = 0;
    } cases[] = {
        {std::nullopt, 10, Kind::Whole},       {"bytes=0-4", 10, Kind::Part, 0, 4},
        {"Bytes=2-", 10, Kind::Part, 2, 9},    {"bytes=5-100", 10, Kind::Part, 5, 9},
        {"bytes=-3", 10, Kind::Part, 7, 9},    {"bytes=-30", 10, Kind::Part, 0, 9},
        {"bytes=9-9", 10, Kind::Part, 9, 9},   {"bytes=10-", 10, Kind::Unsatisfiable},
        {"bytes=-0", 10, Kind::Unsatisfiable}, {"bytes=0-", 0, Kind::Unsatisfiable},
        {"bytes=4-2", 10, Kind::Whole}, // not a range at all
        {"bytes=0-1,3-4", 10, Kind::Whole},    {"items=0-1", 10, Kind::Whole},
        {"bytes=a-b", 10, Kind::Whole},        {"bytes=", 10, Kind::Whole},
    };
    // For a 10-byte body, "2-" runs to the last byte 9, "5-100" is clipped to 9, "-3" gives 7..9,
    // and "-30" (longer than the body) gives 0..9. A start at or past the size, a zero suffix, or
    // any range on an empty body is Unsatisfiable. A reversed, multiple, other-unit or unreadable
    // range falls back to the whole body.
    for (const auto& c : cases) {
        const RangeRequest range = parse_range(c.field, c.size);
        // value_or labels the case with no Range field.
        const std::string what(c.field.value_or("(none)"));
        EXPECT_EQ(range.kind, c.kind) << what;
        if (c.kind != Kind::Part)
            continue;
        EXPECT_EQ(range.first, c.first) << what;
        EXPECT_EQ(range.last, c.last) << what;
    }
}
