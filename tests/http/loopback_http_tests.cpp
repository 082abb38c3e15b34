// The test harness's loopback HTTP server over real sockets: routing and its
// refusals, kept and pipelined connections, streamed bodies, clients that
// stall, trickle or never read, its bound on connections, and a stop that
// ends everything at once.
#include "support/http_client.hpp"
#include "support/loopback_http.hpp"
#include "support/support.hpp"

#include "raw_peer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

using namespace std::chrono_literals;
using http::Response;

namespace {

// Small limits let a test pass them with modest requests: a 1024-byte pad alone breaks the head
// limit.
constexpr std::size_t kMaxHead = 1024;
constexpr std::size_t kMaxBody = 1000;

// Each hook answers with recognisable text, so a test can tell from the body which path answered:
// "denied" from the gate, "refused N" from the server's own refusals, and "failed: " plus the
// exception's message when a handler throws.
http::ServerOptions test_options() {
    http::ServerOptions options;
    options.max_head_bytes = kMaxHead;
    options.max_body_bytes = kMaxBody;
    // Returning a response from the gate answers the request without routing it; nullopt lets it
    // through to its handler.
    options.gate = [](const http::Request& request) -> std::optional<Response> {
        if (request.header("X-Deny"))
            return Response::text(403, "denied", "text/plain");
        return std::nullopt;
    };
    options.refusal = [](int status) {
        return Response::text(status, "refused " + std::to_string(status), "text/plain");
    };
    options.failure = [](std::string_view what) {
        return Response::text(500, "failed: " + std::string(what), "text/plain");
    };
    return options;
}

// A stream of 16 KiB pieces for as long as they can be sent.
Response endless() {
    // No length is set, so the body is sent chunked. The writer returns false once a write fails,
    // reporting that the body did not finish.
    Response response;
    response.stream = [](http::BodyWriter& out) {
        const std::string piece(16 * 1024, 'z');
        while (out.write(piece)) {
        }
        return false;
    };
    return response;
}

// A server with the test routes, running on a thread of its own.
struct Served {
    // Routes are set before binding and running. A failed bind throws, so no test goes on against
    // port 0.
    explicit Served(http::ServerOptions options) : server(std::move(options)) {
        server.route("GET", "/hello", [](const http::Request&) {
            return Response::text(200, "hello", "text/plain");
        });
        // Capturing this lets echoes count how many requests actually reached the handler.
        server.route("POST", "/echo", [this](const http::Request& request) {
            ++echoes;
            return Response::text(200, request.body, "application/octet-stream");
        });
        server.route("GET", "/query", [](const http::Request& request) {
            return Response::text(200, std::string(request.param("token").value_or("-")),
                                  "text/plain");
        });
        server.route("GET", "/stream", [](const http::Request&) {
            Response response;
            response.stream = [](http::BodyWriter& out) {
                // The empty write in the middle must not end the chunked body, since an empty
                // chunk is the terminator. The client must still get "abc".
                return out.write("a") && out.write("") && out.write("bc");
            };
            return response;
        });
        server.route("GET", "/short", [](const http::Request&) {
            Response response;
            // The response announces ten bytes and writes three, so the client sees a body cut
            // short.
            response.length = 10;
            response.stream = [](http::BodyWriter& out) { return out.write("abc"); };
            return response;
        });
        server.route("GET", "/forever", [](const http::Request&) { return endless(); });
        server.route("GET", "/throw",
                     [](const http::Request&) -> Response { throw std::runtime_error("boom"); });
        const auto bound = server.bind_loopback();
        if (!bound)
            throw std::runtime_error(bound.error());
        port = *bound;
        // run() blocks on this thread until stop(). The destructor stops before joining so the end
        // of a test never waits on run().
        thread = std::thread([this] { server.run(); });
    }
    ~Served() {
        server.stop();
        if (thread.joinable())
            thread.join();
    }

    // Atomic because the handler increments it on the server's thread while the test reads it.
    std::atomic<int> echoes{0};
    http::Server server;
    uint16_t port = 0;
    std::thread thread;
};

// A status of -1 means no complete answer was found; answers_in stops there.
struct Answer {
    int status = -1;
    http::Headers headers;
    std::string body; ///< by its Content-Length
    std::string rest; ///< what came after the body
};

// The first answer in bytes read from a connection.
Answer first_answer(std::string_view bytes) {
    // Without a full head ending in a blank line, or with an unreadable one, the default Answer
    // with status -1 comes back.
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return {};
    const auto head = http::parse_response_head(bytes.substr(0, end));
    if (!head)
        return {};
    bytes.remove_prefix(end + 4);
    // The body is taken only by Content-Length (0 when absent), so a chunked body lands in rest.
    // std::min keeps substr from throwing when fewer bytes arrived than were announced; stoul
    // throws on a non-numeric length.
    const size_t length =
        std::stoul(std::string(head->headers.get("Content-Length").value_or("0")));
    return {head->status, head->headers, std::string(bytes.substr(0, length)),
            std::string(bytes.substr(std::min(length, bytes.size())))};
}

// Every answer in bytes read from a connection, bodies by their Content-Length.
std::vector<Answer> answers_in(std::string bytes) {
    std::vector<Answer> answers;
    // Each pass parses what the previous answer left over, ending at the first slice that holds no
    // complete answer.
    for (Answer answer = first_answer(bytes); answer.status != -1; answer = first_answer(bytes)) {
        bytes = answer.rest;
        answers.push_back(std::move(answer));
    }
    return answers;
}

// A raw socket carries malformed bytes to the server unchanged. read_to_end returns only when the
// server closes or the 30-second receive timeout passes, so each request must lead the server to
// close.
Answer exchange_raw(uint16_t port, std::string_view request) {
    const platform::Fd socket = raw_peer::connect_to(port);
    raw_peer::send_all(socket.get(), request);
    return first_answer(raw_peer::read_to_end(socket.get()));
}

// Each piece is framed as a chunk, and the last-chunk marker ends the body.
std::string chunked(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces)
        out += http::chunk(piece);
    return out + std::string(http::kLastChunk);
}

} // namespace

// Each case uses its own connection, and the bytes read back must hold exactly one answer with
// nothing after its body.
TEST(LoopbackServer, answers_by_method_and_path_and_refuses_in_the_owners_shape) {
    Served served(test_options());
    // Connection: close makes the server end the connection after answering, so read_to_end
    // returns at once.
    const std::string end = "Connection: close\r\n\r\n";
    // The statuses follow from the limits and sizes. "bytes=5-" starts at the five-byte body's
    // size, so 416. The X-Pad of kMaxHead bytes and the 64 KiB with no line end exceed the head
    // limit, so 431. A 5000-byte length is over kMaxBody, so 413. Chunks of 500 and 1000 bytes
    // total 1500, so 413 even though each chunk alone fits.
    const struct {
        const char* what;
        std::string request;
        int status;
        std::string body;
    } cases[] = {
        // Served.
        {"a GET", "GET /hello HTTP/1.1\r\nHost: x\r\n" + end, 200, "hello"},
        {"a POST", "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n" + end + "xyz", 200, "xyz"},
        {"a chunked POST with a trailer",
         "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + end +
             "2;x=1\r\nab\r\n1\r\nc\r\n0\r\nT: 1\r\n\r\n",
         200, "abc"},
        {"an HTTP/1.0 GET", "GET /hello HTTP/1.0\r\n\r\n", 200, "hello"},
        {"a decoded query", "GET /query?token=a%20b+c HTTP/1.1\r\n" + end, 200, "a b c"},
        {"a range", "GET /hello HTTP/1.1\r\nRange: bytes=1-3\r\n" + end, 206, "ell"},
        // Refused by the server, in the owner's shape.
        {"no route for the method", "POST /hello HTTP/1.1\r\nContent-Length: 0\r\n" + end, 404,
         "refused 404"},
        {"no route for the path", "GET /nowhere HTTP/1.1\r\n" + end, 404, "refused 404"},
        {"a method nobody serves", "BREW /hello HTTP/1.1\r\n" + end, 400, "refused 400"},
        {"a range past the end", "GET /hello HTTP/1.1\r\nRange: bytes=5-\r\n" + end, 416,
         "refused 416"},
        {"not HTTP", "\x16\x03\x01 \xfc\x03\r\n\r\n", 400, "refused 400"},
        {"HTTP/2", "GET /hello HTTP/2.0\r\n" + end, 400, "refused 400"},
        {"a broken header", "GET /hello HTTP/1.1\r\nNo colon here\r\n" + end, 400, "refused 400"},
        {"lengths that disagree",
         "POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n" + end + "ab", 400,
         "refused 400"},
        {"a malformed chunk",
         "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + end + "zz\r\nab\r\n0\r\n\r\n",
         400, "refused 400"},
        {"a head over the limit",
         "GET /hello HTTP/1.1\r\nX-Pad: " + std::string(kMaxHead, 'p') + "\r\n" + end, 431,
         "refused 431"},
        {"bytes without a line end", std::string(64 * kMaxHead, 'g'), 431, "refused 431"},
        {"a body over the limit",
         "POST /echo HTTP/1.1\r\nContent-Length: " + std::to_string(5 * kMaxBody) + "\r\n" + end +
             std::string(5 * kMaxBody, 'b'),
         413, "refused 413"},
        {"chunks over the limit",
         "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + end +
             chunked({std::string(kMaxBody / 2, 'b'), std::string(kMaxBody, 'b')}),
         413, "refused 413"},
        {"a handler that throws", "GET /throw HTTP/1.1\r\n" + end, 500, "failed: boom"},
    };
    // An empty rest shows the server sent nothing after the body, such as a second answer.
    for (const auto& c : cases) {
        const Answer answer = exchange_raw(served.port, c.request);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(answer.body, c.body) << c.what;
        EXPECT_EQ(answer.rest, "") << c.what;
    }

    // The gate answers before the body is read, and the handler never runs.
    const Answer denied = exchange_raw(
        served.port, "POST /echo HTTP/1.1\r\nX-Deny: 1\r\nContent-Length: 3\r\n\r\nxyz");
    // The three body bytes are never read, and the answer must carry Connection: close.
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.body, "denied");
    EXPECT_EQ(denied.headers.get("Connection"), "close");
    // Only "a POST" and the chunked POST reach the handler. The refused POSTs and the denied one
    // never do.
    EXPECT_EQ(served.echoes, 2) << "the two POSTs the table let through";

    // HEAD: GET's head, no body.
    const Answer head = exchange_raw(served.port, "HEAD /hello HTTP/1.1\r\n" + end);
    // HEAD uses the GET route. Its Content-Length is that of the GET body, 5 for "hello", and no
    // body bytes follow.
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.get("Content-Length"), "5");
    EXPECT_EQ(head.body + head.rest, "");
}

TEST(LoopbackServer, a_kept_connection_answers_pipelined_requests_in_order) {
    Served served(test_options());
    const platform::Fd socket = raw_peer::connect_to(served.port);
    // Four requests go out in one send. The stray CRLF after the POST body must be skipped, not
    // read as a malformed request line.
    raw_peer::send_all(socket.get(), "GET /hello HTTP/1.1\r\n\r\n"
                                     "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\none"
                                     "\r\n" // a stray line end some clients send after a body
                                     "GET /query?token=t HTTP/1.1\r\n\r\n"
                                     "GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n");
    const std::string received = raw_peer::read_to_end(socket.get());
    const auto answers = answers_in(received);
    ASSERT_EQ(answers.size(), 4u) << received;
    EXPECT_EQ(answers[0].body, "hello");
    EXPECT_EQ(answers[1].body, "one");
    EXPECT_EQ(answers[2].body, "t");
    EXPECT_EQ(answers[3].body, "hello");
    // The first three answers carry no Connection field and leave the connection open. Only the
    // answer to the request that asked to close says close.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(answers[i].headers.get("Connection"), std::nullopt) << i;
    EXPECT_EQ(answers[3].headers.get("Connection"), "close");
}

TEST(LoopbackServer, a_client_that_expects_100_continue_gets_it_before_sending_its_body) {
    Served served(test_options());
    const platform::Fd socket = raw_peer::connect_to(served.port);
    raw_peer::send_all(socket.get(), "POST /echo HTTP/1.1\r\nExpect: 100-continue\r\n"
                                     "Content-Length: 4\r\nConnection: close\r\n\r\n");
    // The interim answer must come before the client sends its body, or read_until waits out the
    // receive timeout. Stopping at the first blank line leaves the final answer unread.
    EXPECT_EQ(raw_peer::read_until(socket.get(), "\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    raw_peer::send_all(socket.get(), "body");
    const Answer answer = first_answer(raw_peer::read_to_end(socket.get()));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "body");
}

TEST(LoopbackServer, streamed_bodies_arrive_whole_and_a_short_one_is_cut) {
    Served served(test_options());
    // fetch is the harness client. A streamed body with no length is expected to come chunked.
    const auto whole = http::fetch(served.port, {"GET", "/stream"}, 10s);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->body, "abc");
    EXPECT_EQ(whole->headers.get("Transfer-Encoding"), "chunked");

    // It announced ten bytes and sent three: the client must not take it for whole.
    const auto cut = http::fetch(served.port, {"GET", "/short"}, 10s);
    // cut->body is printed only if the fetch wrongly succeeds.
    EXPECT_FALSE(cut) << cut->body;

    // A HEAD on a streamed route gives the status with no body.
    const auto head = http::fetch(served.port, {"HEAD", "/stream"}, 10s);
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
}

// A client that connects and says nothing, one that stops half way through
// its head, one that sends a byte now and then: each is let go after the
// time a request may take, and meanwhile every other client is answered.
TEST(LoopbackServer, stalled_and_trickling_clients_are_let_go_and_hold_up_no_one) {
    // The one-second timeouts let all three stalled clients go well inside the 10-second bound
    // checked at the end. The 64 KiB head limit keeps the trickle, at one byte per 50 ms, from
    // being refused for size, so time alone ends it.
    auto options = test_options();
    options.idle_timeout = 1s;
    options.request_timeout = 1s;
    options.max_head_bytes = 64 * 1024;
    Served served(std::move(options));
    const auto started = std::chrono::steady_clock::now();

    // The 20-second receive timeout outlasts the server's one-second limits, so closed_by_peer
    // sees the server's close rather than its own timeout.
    const platform::Fd silent = raw_peer::connect_to(served.port, 20s);
    const platform::Fd half = raw_peer::connect_to(served.port, 20s);
    raw_peer::send_all(half.get(), "GET /hello HTTP/1.1\r\nHost: x\r\n");
    const platform::Fd trickle = raw_peer::connect_to(served.port, 20s);
    std::atomic<bool> trickling = true;
    // A byte every 50 ms means the connection is never idle for long, so only the request timeout
    // can end it. send_all fails once the server has closed, which also ends the loop.
    std::thread trickler([&] {
        raw_peer::send_all(trickle.get(), "GET /hello HTTP/1.1\r\nX-Pad: ");
        while (trickling && raw_peer::send_all(trickle.get(), "p"))
            std::this_thread::sleep_for(50ms);
    });

    // These fetches run while the three stalled connections are open, and each must still be
    // answered.
    for (int i = 0; i < 5; ++i) {
        const auto answer = http::fetch(served.port, {"GET", "/hello"}, 10s);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->body, "hello");
    }
    // closed_by_peer reads until the stream ends. Each check may wait up to the 20-second receive
    // timeout, and it is true only when the server closed.
    EXPECT_TRUE(raw_peer::closed_by_peer(silent.get()));
    EXPECT_TRUE(raw_peer::closed_by_peer(half.get()));
    EXPECT_TRUE(raw_peer::closed_by_peer(trickle.get()));
    // The trickler may already have left its loop, since a send fails once the socket is closed.
    trickling = false;
    trickler.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// With every thread taken, a connection waits in the system's queue and is
// answered once a thread is free: it is neither refused nor reset.
TEST(LoopbackServer, connections_past_the_bound_wait_for_a_thread) {
    // Two connection slots and a 60-second idle timeout let the two kept connections below hold
    // both slots for the whole test.
    auto options = test_options();
    options.max_connections = 2;
    options.idle_timeout = 60s;
    Served served(std::move(options));
    std::vector<platform::Fd> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(raw_peer::connect_to(served.port));
        raw_peer::send_all(held.back().get(), "GET /hello HTTP/1.1\r\n\r\n");
        // Reading "hello" shows each held connection was served and is now kept open and idle.
        EXPECT_NE(raw_peer::read_until(held.back().get(), "hello"), "");
    }
    // With a 300 ms receive timeout, the read below gives -1 when nothing arrived. A 0 would mean
    // a close, which must not happen either.
    const platform::Fd waiting = raw_peer::connect_to(served.port, 300ms);
    raw_peer::send_all(waiting.get(), "GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n");
    char byte;
    EXPECT_EQ(::read(waiting.get(), &byte, 1), -1) << "answered past the bound";

    // Closing one held connection frees a slot. The waiting connection then gets 30 seconds to be
    // answered.
    held.front().reset();
    raw_peer::set_receive_timeout(waiting.get(), 30s);
    const Answer answer = first_answer(raw_peer::read_to_end(waiting.get()));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "hello");
}

// Nothing here ends by a timeout (they are a minute): stop() alone must end
// a stream being read, one nobody reads, a kept idle connection, a silent
// one and a half-sent head, and run() returns at once.
TEST(LoopbackServer, stop_ends_every_connection_at_once) {
    // Every timeout is a minute, so only stop() can end these connections inside the checked
    // bounds.
    auto options = test_options();
    options.idle_timeout = 60s;
    options.request_timeout = 60s;
    options.write_timeout = 60s;
    Served served(std::move(options));

    std::atomic<size_t> streamed = 0;
    // fetch_streaming reads the endless stream on its own thread. Returning true from the callback
    // asks for more.
    auto reader = std::async(std::launch::async, [&] {
        return http::fetch_streaming(
            served.port, {"GET", "/forever"},
            [&](std::string_view piece) {
                streamed += piece.size();
                return true;
            },
            60s);
    });
    const platform::Fd unread = raw_peer::connect_to(served.port);
    raw_peer::send_all(unread.get(), "GET /forever HTTP/1.1\r\n\r\n");
    char byte;
    // MSG_PEEK waits for the answer's first byte without taking it. This shows the stream has
    // begun, though nobody reads further.
    ASSERT_EQ(::recv(unread.get(), &byte, 1, MSG_PEEK), 1);
    const platform::Fd silent = raw_peer::connect_to(served.port);
    const platform::Fd half = raw_peer::connect_to(served.port);
    raw_peer::send_all(half.get(), "GET /hel");
    const platform::Fd kept = raw_peer::connect_to(served.port);
    raw_peer::send_all(kept.get(), "GET /hello HTTP/1.1\r\n\r\n");
    ASSERT_NE(raw_peer::read_until(kept.get(), "hello"), "");
    // eventually waits until the reader has received bytes, so stop() comes mid-stream.
    ASSERT_TRUE(testing_support::eventually([&] { return streamed > 0; }));

    const auto stopping = std::chrono::steady_clock::now();
    // Joining the thread shows run() returned; the time is checked right after.
    served.server.stop();
    served.thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    // The streaming fetch must end too, well before its own 60-second limit.
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    // Each raw connection must see the end of its stream from the server's side.
    for (const int fd : {unread.get(), silent.get(), half.get(), kept.get()})
        EXPECT_TRUE(raw_peer::closed_by_peer(fd)) << fd;
}
