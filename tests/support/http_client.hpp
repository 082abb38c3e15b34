#pragma once
// A small HTTP/1.1 client for servers on 127.0.0.1, for the tests: one
// request per connection, any method, headers and body as the test gives
// them (however odd), the answer read whole or handed over as it arrives.
#include "app/result.hpp"
#include "support/http_message.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace http {

struct ClientRequest {
    ClientRequest(std::string method_, std::string target_, Headers headers_ = {},
                  std::string body_ = {})
        : method(std::move(method_)), target(std::move(target_)), headers(std::move(headers_)),
          body(std::move(body_)) {}

    std::string method;
    std::string target; ///< path and query, sent as they are
    Headers headers;    ///< besides Host, Content-Length and Connection: close
    std::string body;
};

struct ClientResponse {
    int status = 0;
    Headers headers;
    std::string body;
};

/// Sends the request on a connection of its own and reads the whole answer;
/// `timeout` bounds each wait for the server.
Result<ClientResponse> fetch(uint16_t port, const ClientRequest& request,
                             std::chrono::milliseconds timeout);

/// Sends the request and hands the answer's body (without its chunk framing)
/// to `on_body` as it arrives, until the body ends, `on_body` gives false, or
/// nothing comes for `timeout`. Gives the answer's status and headers.
Result<ClientResponse> fetch_streaming(uint16_t port, const ClientRequest& request,
                                       const std::function<bool(std::string_view)>& on_body,
                                       std::chrono::milliseconds timeout);

} // namespace http
