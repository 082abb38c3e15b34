// Black-box checks of the core through the loopback test bridge, with HOME at
// a temporary folder.
#include "shell/page_call.hpp"
#include "support/http_client.hpp"
#include "support/support.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Path of launcher.json under the temp home's data root. The checks read and overwrite it directly
// to see what save_settings writes and how get_settings treats a file edited by hand.
fs::path settings_file(const TempDir& home) {
    return data_root_of(home) / "launcher.json";
}

} // namespace

// The default record has exactly 51 members. Its installDir is the canonical "port" folder under
// the source tree.
TEST(Bridge, SettingsDefaultsSaveAndStrictTypes) {
    TempDir home;
    Bridge bridge(home.path());
    const Json defaults = bridge.value("get_settings");
    ASSERT_EQ(defaults.size(), 51u);
    EXPECT_EQ(defaults["uiLang"], "pt-BR");
    EXPECT_EQ(defaults["installDir"],
              fs::canonical(fs::path(VESPERUN_SOURCE_DIR) / "port").string());
    // Reading the settings creates no file; launcher.json appears only with the first
    // save_settings.
    EXPECT_FALSE(fs::exists(settings_file(home)));
    // Restore defaults starts from the same record, whatever the file holds.
    EXPECT_EQ(bridge.value("default_settings"), defaults);

    // A copy of the defaults with two members changed. A successful save answers with a null
    // value.
    Json changed = defaults;
    changed["gamma"] = 0.1;
    changed["gamePaths"] = {"/games/a"};
    EXPECT_EQ(bridge.value("save_settings", {{"settings", changed}}), Json());
    const std::string first = read_text(settings_file(home));
    // The file is written indented by two spaces, one member per line. A whole float such as
    // contrast's 1.0 keeps its decimal point.
    EXPECT_NE(first.find("\n  \"gamma\": 0.1,\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\n  \"contrast\": 1.0,\n"), std::string::npos);
    EXPECT_EQ(bridge.value("get_settings"), changed);
    // Saving back exactly what was read writes byte-identical text, so a round trip neither
    // reorders nor reformats the file.
    EXPECT_EQ(bridge.value("save_settings", {{"settings", bridge.value("get_settings")}}), Json());
    EXPECT_EQ(read_text(settings_file(home)), first);
    EXPECT_EQ(bridge.value("default_settings"), defaults);

    // A file holding only uiLang: every other member is filled from the defaults.
    write_text(settings_file(home), R"({"uiLang": "en"})");
    Json only_lang = defaults;
    only_lang["uiLang"] = "en";
    EXPECT_EQ(bridge.value("get_settings"), only_lang);
    // Each text has one bad value: a fractional aniso, or a negative mouseDeadzone. The whole file
    // is then set aside, so even its valid uiLang "en" is lost and plain defaults come back.
    for (const std::string broken :
         {R"({"uiLang": "en", "aniso": 2.5})", R"({"uiLang": "en", "mouseDeadzone": -1})"}) {
        write_text(settings_file(home), broken);
        EXPECT_EQ(bridge.value("get_settings"), defaults) << broken;
    }
}

// Command names match exactly, so a different letter case is an unknown command. Argument errors
// name the argument, the command and the reason.
TEST(Bridge, RefusalsChangeNothing) {
    TempDir home;
    Bridge bridge(home.path());
    EXPECT_EQ(bridge.error("Get_Settings"), "unknown command: Get_Settings");
    EXPECT_EQ(bridge.error("save_settings"),
              "invalid argument \"settings\" for command save_settings: missing");
    EXPECT_EQ(
        bridge.error("save_settings", {{"settings", {{"aniso", -1}}}}),
        "invalid argument \"settings\" for command save_settings: invalid value for \"aniso\": "
        "expected a whole number from 0 to 4294967295");
    EXPECT_EQ(bridge.error("open_url", {{"url", "http://rpcs3.net/"}}),
              "http://rpcs3.net/: not a link this app opens");
    // No refused call created the data root folder.
    EXPECT_FALSE(fs::exists(settings_file(home).parent_path()));
    // A wrong or empty token is refused with HTTP 403 before any command runs.
    EXPECT_EQ(bridge.status_with_token("wrong"), 403);
    EXPECT_EQ(bridge.status_with_token(""), 403);
}

// The play request from --play is answered true once and false after that. A bridge started
// without --play answers false.
TEST(Bridge, PlayRequestIsTakenOnce) {
    TempDir home;
    Bridge bridge(home.path(), {"--play", "--exit-with-game"});
    EXPECT_EQ(bridge.value("take_play_request"), true);
    EXPECT_EQ(bridge.value("take_play_request"), false);
    Bridge plain(home.path());
    EXPECT_EQ(plain.value("take_play_request"), false);
}

// The page at "/" needs the token as a query parameter. Without it the answer is 403. With it, an
// unknown file gives 404.
TEST(Bridge, ServesThePageWithItsTypeAndA404) {
    TempDir home;
    Bridge bridge(home.path());
    // Every fetch gets a 60-second limit, so a bridge that never answers fails the check instead
    // of hanging it.
    const auto get = [&](const std::string& target) {
        return http::fetch(static_cast<uint16_t>(bridge.port()), {"GET", target},
                           std::chrono::seconds(60));
    };
    auto page = get("/?token=" + bridge.token());
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->headers.get("Content-Type"), "text/html; charset=utf-8");
    auto missing = get("/no-such-file.js?token=" + bridge.token());
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ(missing->status, 404);
    auto anonymous = get("/");
    ASSERT_TRUE(anonymous) << anonymous.error();
    EXPECT_EQ(anonymous->status, 403);
}

namespace {

// status -1 with a default body marks that no answer arrived. The body is parsed without throwing,
// so text that is not JSON yields a value that is not an object.
struct RawAnswer {
    int status = -1;
    std::string content_type;
    Json body;
};

// Sends one request as any client might, however malformed.
RawAnswer send_raw(const Bridge& bridge, const std::string& method, const std::string& path,
                   const std::string& body) {
    // The correct token header is always sent, so any refusal comes only from the method, path or
    // body.
    auto response = http::fetch(static_cast<uint16_t>(bridge.port()),
                                {method, path, {{"X-Bridge-Token", bridge.token()}}, body},
                                std::chrono::seconds(60));
    if (!response)
        return {};
    return {response->status, std::string(response->headers.get("Content-Type").value_or("")),
            Json::parse(response->body, nullptr, false)};
}

// Returns an empty Fd when connect fails; callers test it with !socket. After the receive timeout,
// read returns -1, which the read loops below treat as the end.
platform::Fd connect_raw(const Bridge& bridge) {
    platform::Fd socket(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(bridge.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return {};
    // A starved bridge fails the test instead of hanging it.
    const timeval patience{30, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    return socket;
}

// One write only: a short write counts as failure and is not retried.
bool send_text(const platform::Fd& socket, const std::string& text) {
    return ::write(socket.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// An event stream on a plain socket: the bridge has taken it in once the
// head of its answer has arrived.
struct RawStream {
    platform::Fd socket;
    int status = -1;
    std::string rest; // what arrived after the head
};

// Sends a GET to /events and reads until the blank line ending the answer's head. status stays -1
// if connecting, sending or reading fails before that point.
RawStream open_stream(const Bridge& bridge) {
    RawStream stream;
    stream.socket = connect_raw(bridge);
    const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Connection: close\r\nX-Bridge-Token: " +
                                bridge.token() + "\r\n\r\n";
    if (!stream.socket || !send_text(stream.socket, request))
        return stream;
    std::string received;
    char buffer[4096];
    size_t head_end;
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::read(stream.socket.get(), buffer, sizeof buffer);
        if (n <= 0)
            return stream;
        received.append(buffer, static_cast<size_t>(n));
    }
    // Takes the three characters after the first space of the status line, e.g. "HTTP/1.1 200 OK"
    // gives "200".
    stream.status = std::stoi(received.substr(received.find(' ') + 1, 3));
    // Bytes read together with the head are kept, because read_to_end appends to them.
    stream.rest = received.substr(head_end + 4);
    return stream;
}

// Sends bytes as they are and reads the answer up to the end of the connection.
RawAnswer exchange_raw(const Bridge& bridge, const std::string& request) {
    // Reads until the bridge closes the connection or the receive timeout hits. A missing blank
    // line or an unparsable head both give the empty RawAnswer.
    const platform::Fd socket = connect_raw(bridge);
    if (!socket || !send_text(socket, request))
        return {};
    std::string received;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(socket.get(), buffer, sizeof buffer)) > 0)
        received.append(buffer, static_cast<size_t>(n));
    const size_t head_end = received.find("\r\n\r\n");
    if (head_end == std::string::npos)
        return {};
    const auto head = http::parse_response_head(received.substr(0, head_end));
    if (!head)
        return {};
    return {head->status, std::string(head->headers.get("Content-Type").value_or("")),
            Json::parse(received.substr(head_end + 4), nullptr, false)};
}

// The rest of a refusal: its body, up to the end of the connection.
std::string read_to_end(RawStream& stream) {
    // Appends to what open_stream already kept, so a body that arrived with the head is not lost.
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(stream.socket.get(), buffer, sizeof buffer)) > 0)
        stream.rest.append(buffer, static_cast<size_t>(n));
    return stream.rest;
}

} // namespace

// Every malformed call gets Content-Type application/json and an object with ok false. Faults
// inside a well-formed HTTP call answer 200; faults in size, method or path answer 413, 405 or
// 404.
TEST(Bridge, MalformedCallsGetTheAnswerShape) {
    TempDir home;
    Bridge bridge(home.path());
    struct Case {
        const char* what;
        std::string method, path, body;
        int status;
        std::string error; // a part of the error text
    };
    // The oversized body is one byte past shell::kMaxCallBytes, the smallest size that must be
    // refused.
    const std::vector<Case> cases = {
        {"not JSON", "POST", "/invoke", "nope", 200, "the call is not JSON"},
        {"no body", "POST", "/invoke", "", 200, "the call is not JSON"},
        {"a list", "POST", "/invoke", "[1]", 200, "the call must be a JSON object"},
        {"no cmd", "POST", "/invoke", R"({"args": {}})", 200, R"(text member "cmd")"},
        {"cmd a number", "POST", "/invoke", R"({"cmd": 5})", 200, R"(text member "cmd")"},
        {"cmd null", "POST", "/invoke", R"({"cmd": null})", 200, R"(text member "cmd")"},
        {"args a list", "POST", "/invoke", R"({"cmd": "get_settings", "args": [1]})", 200,
         R"("args" must be a JSON object)"},
        {"args text", "POST", "/invoke", R"({"cmd": "clipboard_write", "args": "x"})", 200,
         R"("args" must be a JSON object)"},
        {"shell argument mistyped", "POST", "/invoke",
         R"({"cmd": "clipboard_write", "args": {"text": 5}})", 200,
         R"(invalid argument "text" for command clipboard_write: expected text)"},
        {"shell argument missing", "POST", "/invoke", R"({"cmd": "dialog_message"})", 200,
         R"(invalid argument "message" for command dialog_message: missing)"},
        {"dialog filter malformed", "POST", "/invoke",
         R"({"cmd": "dialog_open", "args": {"filters": [{"name": "Zip", "extensions": "zip"}]}})",
         200, R"(invalid argument "filters" for command dialog_open)"},
        {"unknown command", "POST", "/invoke", R"({"cmd": "no_such"})", 200,
         "unknown command: no_such"},
        {"body over the limit", "POST", "/invoke", std::string(shell::kMaxCallBytes + 1, ' '), 413,
         "the call is larger than"},
        {"GET on the call address", "GET", "/invoke", "", 405, "calls are sent with POST"},
        {"PUT on the call address", "PUT", "/invoke", "{}", 405, "calls are sent with POST"},
        {"DELETE on the call address", "DELETE", "/invoke", "", 405, "calls are sent with POST"},
        {"POST elsewhere", "POST", "/invoke/more", R"({"cmd": "get_settings"})", 404,
         "nothing is served"},
        {"dialog answer not JSON", "POST", "/dialog", "{", 400, "the dialog answer is not JSON"},
    };
    for (const auto& c : cases) {
        const RawAnswer answer = send_raw(bridge, c.method, c.path, c.body);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(answer.content_type, "application/json") << c.what;
        ASSERT_TRUE(answer.body.is_object()) << c.what;
        // The default of true makes an answer missing "ok" fail just as one with ok true would.
        EXPECT_EQ(answer.body.value("ok", true), false) << c.what;
        // Only a part of the error text is matched, so the full wording may add detail.
        EXPECT_NE(answer.body.value("error", "").find(c.error), std::string::npos)
            << c.what << ": " << answer.body.dump();
    }
    // None of them queued a dialog answer or upset the core.
    EXPECT_EQ(bridge.value("dialog_save"), Json());
    // After all the refusals the core still answers, with its settings untouched.
    EXPECT_EQ(bridge.value("get_settings")["uiLang"], "pt-BR");
}

// What no HTTP client would send is refused in the answer shape too, before
// the core hears of it; clients that stall half way hold up no call.
TEST(Bridge, BrokenHttpIsRefusedInTheAnswerShapeAndStalledClientsHoldUpNoCall) {
    TempDir home;
    Bridge bridge(home.path());
    const std::string token = bridge.token();
    // silent sends nothing. half promises 100 bytes of body and sends 6. Both stay open through
    // every case, so each case passes only if the bridge serves other connections meanwhile.
    const platform::Fd silent = connect_raw(bridge);
    const platform::Fd half = connect_raw(bridge);
    ASSERT_TRUE(send_text(half, "POST /invoke HTTP/1.1\r\nX-Bridge-Token: " + token +
                                    "\r\nContent-Length: 100\r\n\r\n{\"cmd\""));
    // Ending each request with Connection: close makes the bridge close the socket, which ends
    // exchange_raw's read loop.
    const std::string close = "Connection: close\r\n\r\n";
    const struct {
        const char* what;
        std::string request;
        int status;
        std::string error;
    } cases[] = {
        {"not HTTP", "\x16\x03\x01 hello\r\n\r\n", 400, "the request is not valid HTTP"},
        {"a method nobody serves",
         "BREW /invoke HTTP/1.1\r\nX-Bridge-Token: " + token + "\r\n" + close, 400,
         "the request is not valid HTTP"},
        {"a head too large",
         "GET /?token=" + token + " HTTP/1.1\r\nX-Pad: " + std::string(100000, 'p') + "\r\n" +
             close,
         431, "the bridge refused the request (HTTP 431)"},
        {"lengths that disagree",
         "POST /invoke HTTP/1.1\r\nX-Bridge-Token: " + token +
             "\r\nContent-Length: 2\r\nContent-Length: 3\r\n" + close + "{}",
         400, "the request is not valid HTTP"},
        {"no token, with a body",
         "POST /invoke HTTP/1.1\r\nContent-Length: 22\r\n" + close + R"({"cmd":"get_settings"})",
         403, "forbidden: the bridge token is missing or wrong"},
        {"a token in a query on a call",
         "POST /invoke?token=" + token + " HTTP/1.1\r\nContent-Length: 27\r\n" + close +
             R"({"cmd":"take_play_request"})",
         200, ""},
    };
    // The last case shows a token given as a query parameter is accepted on a call too. It answers
    // ok with take_play_request's false.
    for (const auto& c : cases) {
        const RawAnswer answer = exchange_raw(bridge, c.request);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_EQ(answer.content_type, "application/json") << c.what;
        // An empty expected error stands for a successful call, whose whole body must equal {"ok":
        // true, "value": false}.
        const Json expected = c.error.empty() ? Json{{"ok", true}, {"value", false}}
                                              : Json{{"ok", false}, {"error", c.error}};
        EXPECT_EQ(answer.body, expected) << c.what;
    }
    EXPECT_EQ(bridge.value("get_settings")["uiLang"], "pt-BR");
}

// These commands are answered by the bridge itself. The clipboard starts null and keeps newlines
// and non-ASCII text exactly.
TEST(Bridge, ShellCommandsAreAnsweredByTheBridge) {
    TempDir home;
    Bridge bridge(home.path());
    EXPECT_EQ(bridge.value("page_started"), Json());
    EXPECT_EQ(bridge.value("clipboard_read"), Json());
    EXPECT_EQ(bridge.value("clipboard_write", {{"text", "line one\nlínea dos"}}), Json());
    EXPECT_EQ(bridge.value("clipboard_read"), "line one\nlínea dos");

    // Queued dialog answers are used in order: the first goes to dialog_open, the second to
    // dialog_message.
    bridge.queue_dialog("/games/a.zip");
    bridge.queue_dialog("Yes");
    EXPECT_EQ(
        bridge.value("dialog_open", {{"filters", {{{"name", "Zip"}, {"extensions", {"zip"}}}}}}),
        "/games/a.zip");
    EXPECT_EQ(bridge.value("dialog_message", {{"message", "Go?"}, {"buttons", {"Yes", "No"}}}),
              "Yes");
    // With the queue empty a dialog answers null, the same as a cancelled one.
    EXPECT_EQ(bridge.value("dialog_save"), Json()) << "nothing queued: cancelled";
}

TEST(Bridge, CommandsAnswerWhileManyEventStreamsAreOpen) {
    TempDir home;
    Bridge bridge(home.path());
    std::vector<RawStream> streams;
    // 64 streams must all be accepted, so the bound on listeners lies above 64.
    for (int i = 0; i < 64; ++i) {
        streams.push_back(open_stream(bridge));
        ASSERT_EQ(streams.back().status, 200) << "stream " << i;
    }
    EXPECT_EQ(bridge.value("take_play_request"), false);

    // Beyond its bound the bridge refuses a listener in the shape of a failed
    // call, and commands still find a thread.
    std::optional<RawStream> refused;
    // Streams keep opening, up to 1000 tries, until one is refused. Every accepted stream stays
    // open, so the listeners add up.
    for (int i = 0; i < 1000 && !refused; ++i) {
        RawStream stream = open_stream(bridge);
        // -1 means no answer head arrived before the 30-second receive timeout.
        ASSERT_NE(stream.status, -1) << "stream " << streams.size() << " got no answer";
        if (stream.status == 200)
            streams.push_back(std::move(stream));
        else
            refused = std::move(stream);
    }
    ASSERT_TRUE(refused) << "no bound on listeners";
    EXPECT_EQ(refused->status, 503);
    // The 503 body is read to the end of the connection and must have the same shape as a failed
    // call.
    const Json body = Json::parse(read_to_end(*refused), nullptr, false);
    EXPECT_EQ(body.value("ok", true), false);
    EXPECT_NE(body.value("error", "").find("too many event listeners"), std::string::npos)
        << body.dump();
    // With every listener slot taken, commands are still answered, so listeners do not use up the
    // threads calls need.
    EXPECT_EQ(bridge.value("take_play_request"), false);
    EXPECT_EQ(bridge.value("get_settings")["uiLang"], "pt-BR");
}

// A page's burst of calls: every one is answered, none is reset while the
// bridge accepts them.
TEST(Bridge, ABurstOfCallsIsAnsweredWhole) {
    TempDir home;
    Bridge bridge(home.path());
    // 200 calls start at once, each on its own thread, and all reach the bridge at about the same
    // time.
    constexpr int kCalls = 200;
    std::vector<std::future<bool>> answers;
    for (int i = 0; i < kCalls; ++i)
        answers.push_back(std::async(std::launch::async, [&bridge] {
            try {
                // A missing "ok" counts as unanswered, and so does an exception from call, such as
                // a connection reset. Only ok true adds to the count.
                return bridge.call("take_play_request").value("ok", false);
            } catch (const std::exception&) {
                return false;
            }
        }));
    int answered = 0;
    for (auto& answer : answers)
        answered += answer.get() ? 1 : 0;
    EXPECT_EQ(answered, kCalls);
}
