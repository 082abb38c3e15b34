// The test harness's HTTP client against a peer that answers with bytes the
// test gives: every way a body may be framed, interim answers, cut and
// malformed answers, a silent server, and a stream the caller ends.
#include "support/http_client.hpp"

#include "raw_peer.hpp"

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;

namespace {

// Takes one connection, reads the request's head, sends `answer` and closes;
// gives the request's head.
std::future<std::string> answer_once(const raw_peer::Listener& listener, std::string answer) {
    // The lambda holds the listener's raw descriptor, so the listener must outlive the future. The
    // accepted socket closes when `peer` leaves scope, which ends a body framed "to the end".
    return std::async(std::launch::async, [fd = listener.socket.get(), answer] {
        const platform::Fd peer(::accept(fd, nullptr, nullptr));
        raw_peer::set_receive_timeout(peer.get(), 10s);
        raw_peer::no_sigpipe(peer.get());
        // Reading the whole request head before answering means the client has finished sending.
        // The head is returned so a test can compare the exact bytes.
        std::string head = raw_peer::read_until(peer.get(), "\r\n\r\n");
        raw_peer::send_all(peer.get(), answer);
        return head;
    });
}

} // namespace

// Each case runs on its own connection. A status of 0 means `fetch` must fail, and then the body
// is not checked.
TEST(HttpClient, reads_every_framing_and_refuses_cut_or_malformed_answers) {
    const struct {
        const char* what;
        std::string answer;
        int status; // 0: an error
        std::string body;
    } cases[] = {
        {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", 200, "hello"},
        {"to the end", "HTTP/1.1 200 OK\r\n\r\nall of it", 200, "all of it"},
        {"chunked with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\n"
         "T: 1\r\n\r\n",
         200, "abcde"},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", 201,
         "ok"},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"bare line ends", "HTTP/1.1 404 Not Found\nContent-Length: 2\n\nno", 404, "no"},
        {"a body shorter than announced", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 0,
         ""},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", 0, ""},
        {"a malformed chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 0,
         ""},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", 0, ""},
        {"nothing at all", "", 0, ""},
    };
    for (const auto& c : cases) {
        // A fresh listener per case means no answer can leak into the next case's connection.
        const raw_peer::Listener listener = raw_peer::listen_loopback();
        auto served = answer_once(listener, c.answer);
        const auto response = http::fetch(listener.port, {"GET", "/"}, 10s);
        // This waits for the peer thread and rethrows anything it threw. It must come after
        // `fetch`, because the peer blocks in accept until the client connects.
        served.get();
        // ASSERT stops the case before a failed response is dereferenced. The message shows the
        // body or the error, whichever exists.
        ASSERT_EQ(response.has_value(), c.status != 0)
            << c.what << ": " << (response ? response->body : response.error());
        if (!response)
            continue;
        EXPECT_EQ(response->status, c.status) << c.what;
        EXPECT_EQ(response->body, c.body) << c.what;
    }
}

TEST(HttpClient, sends_the_request_as_given) {
    const raw_peer::Listener listener = raw_peer::listen_loopback();
    auto served = answer_once(listener, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    // The target is expected to go out unchanged, `%20` included, with the given header placed
    // before the ones the client adds.
    http::ClientRequest request{"POST", "/invoke?x=%20", {{"X-Bridge-Token", "t"}}, ""};
    ASSERT_TRUE(http::fetch(listener.port, request, 10s));
    // The expected head fixes the order: request line, Host with the loopback address and port,
    // caller headers, Content-Length, and Connection: close.
    EXPECT_EQ(served.get(), "POST /invoke?x=%20 HTTP/1.1\r\n"
                            "Host: 127.0.0.1:" +
                                std::to_string(listener.port) +
                                "\r\n"
                                "X-Bridge-Token: t\r\n"
                                "Content-Length: 0\r\n" // a POST says so even without a body
                                "Connection: close\r\n\r\n");
}

TEST(HttpClient, a_silent_server_or_none_is_an_error_not_a_hang) {
    // The system takes the connection in; nobody ever answers.
    const raw_peer::Listener silent = raw_peer::listen_loopback();
    const auto started = std::chrono::steady_clock::now();
    const auto unanswered = http::fetch(silent.port, {"GET", "/"}, 300ms);
    EXPECT_FALSE(unanswered);
    // The 300ms timeout must end the call. Five seconds leaves slack for a slow machine while
    // still catching a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    uint16_t closed_port = 0;
    {
        // The listener is destroyed at the end of this block, so connecting to its port afterwards
        // is refused. The error text must then mention "connect".
        const raw_peer::Listener gone = raw_peer::listen_loopback();
        closed_port = gone.port;
    }
    const auto refused = http::fetch(closed_port, {"GET", "/"}, 10s);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("connect"), std::string::npos) << refused.error();
}

TEST(HttpClient, a_stream_ends_when_the_caller_says_so) {
    const raw_peer::Listener listener = raw_peer::listen_loopback();
    // Chunks for as long as the client reads them.
    auto served = std::async(std::launch::async, [fd = listener.socket.get()] {
        const platform::Fd peer(::accept(fd, nullptr, nullptr));
        // With SIGPIPE suppressed, writing after the client closes makes `send_all` return false
        // instead of ending the process, and that false ends the loop.
        raw_peer::no_sigpipe(peer.get());
        raw_peer::read_until(peer.get(), "\r\n\r\n");
        bool open = raw_peer::send_all(peer.get(), "HTTP/1.1 200 OK\r\n"
                                                   "Transfer-Encoding: chunked\r\n\r\n");
        while (open)
            open = raw_peer::send_all(peer.get(), "6\r\nevent\n\r\n");
    });
    std::string seen;
    const auto response = http::fetch_streaming(
        listener.port, {"GET", "/events"},
        [&](std::string_view piece) {
            seen += piece;
            // Each chunk carries the 6 bytes "event\n". If pieces match chunks, the tenth piece
            // brings `seen` to 60, the callback returns false, and the stream stops.
            return seen.size() < 60;
        },
        10s);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(seen.starts_with("event\nevent\n")) << seen;
    // The server thread only finishes once a send fails, so being ready within 10s shows the
    // client closed the connection.
    ASSERT_EQ(served.wait_for(10s), std::future_status::ready) << "the client kept reading";
}
