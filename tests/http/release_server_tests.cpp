// The update tests' HTTPS release server as the real curl sees it: the
// loopback server over TLS with a certificate made for the test, and each
// way of sending a body that the update tests rely on.
#include "support/support.hpp"
#include "support/update_fixtures.hpp"

#include <gtest/gtest.h>

#include <future>

using namespace testing_support;

namespace {

constexpr int kFailed = -2;

struct Fetched {
    int code = -1; ///< curl's exit code
    std::string body;
};

Fetched curl(const ReleaseServer& server, const TempDir& dir, const std::string& path,
             std::vector<std::string> extra = {}) {
    const fs::path out = dir / "body";
    fs::remove(out);
    std::vector<std::string> args = {
        "-sS", "--cacert", server.certificate().string(), "--max-time", "20", "-o", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(server.base() + path);
    platform::Command command("curl", std::move(args));
    command.err = platform::Stdio::null();
    const auto code = platform::run(command);
    return {code ? *code : -1, text_if_present(out).value_or("")};
}

} // namespace

TEST(ReleaseServer, sends_each_way_it_is_asked_to) {
    TempDir dir;
    ReleaseServer server(dir.path());
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    server.set("/whole", {200, bytes});
    server.set("/chunked", {200, bytes, Send::NoLength});
    server.set("/cut", {200, bytes, Send::Cut});
    server.set("/huge", {200, "", Send::Announces, 1ull << 40});
    server.set("/oops", {500, "oops"});

    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> extra;
        int code; // curl's exit code; kFailed: any but 0
        std::string body;
    } cases[] = {
        {"a whole body", "/whole", {}, 0, bytes},
        {"a range of it", "/whole", {"-r", "10-19"}, 0, bytes.substr(10, 10)},
        {"its last bytes", "/whole", {"-r", "-5"}, 0, bytes.substr(bytes.size() - 5)},
        {"a chunked body", "/chunked", {}, 0, bytes},
        // curl says 18 (a partial file) or 56 (TLS ended without its close) by its version.
        {"a body cut half way", "/cut", {}, kFailed, bytes.substr(0, bytes.size() / 2)},
        {"a length past curl's limit", "/huge", {"--max-filesize", "1000"}, 63, ""},
        {"an error status", "/oops", {"-f"}, 22, ""},
        {"an unknown path", "/missing", {}, 0, "not found"},
    };
    for (const auto& c : cases) {
        const Fetched fetched = curl(server, dir, c.path, c.extra);
        if (c.code == kFailed)
            EXPECT_NE(fetched.code, 0) << c.what;
        else
            EXPECT_EQ(fetched.code, c.code) << c.what;
        EXPECT_EQ(fetched.body.size(), c.body.size()) << c.what;
        EXPECT_TRUE(fetched.body == c.body) << c.what;
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests.back(), "/missing");
}

// A held body stops half way until the test lets it go.
TEST(ReleaseServer, a_held_body_waits_half_way_for_release) {
    TempDir dir;
    const std::string bytes(64 * 1024, 'h');
    ReleaseServer server(dir.path());
    server.set("/held", {200, bytes, Send::Held});
    auto fetching =
        std::async(std::launch::async, [&] { return curl(server, dir, "/held", {"--no-buffer"}); });
    const auto arrived = [&] {
        std::error_code error;
        return fs::file_size(dir / "body", error);
    };
    ASSERT_TRUE(eventually([&] { return arrived() == bytes.size() / 2; }));
    EXPECT_EQ(fetching.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    server.release();
    const Fetched whole = fetching.get();
    EXPECT_EQ(whole.code, 0);
    EXPECT_TRUE(whole.body == bytes);
}
