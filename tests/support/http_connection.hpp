#pragma once
// One connection of the loopback HTTP server: its requests read, checked and
// answered in turn, until the peer closes, a request breaks the rules, or
// the server stops.
#include "support/http_stream.hpp"
#include "support/loopback_http.hpp"

#include <functional>

namespace http {

/// Serves the connection's requests; `answer` routes a request that has
/// passed the gate and arrived whole (it never throws).
void serve_connection(Stream& stream, const ServerOptions& options,
                      const std::function<Response(const Request&)>& answer);

} // namespace http
