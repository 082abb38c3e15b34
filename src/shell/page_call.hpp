#pragma once
// A call from the page as it arrives at a host: {"cmd": NAME, "args": {...}},
// plus whatever the transport adds (the window's reply id). Both hosts read
// it here, so a malformed call is refused the same way everywhere.
#include "app/json.hpp"
#include "app/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

/// The largest call text a host reads; commands take names and paths, not data.
inline constexpr std::size_t kMaxCallBytes = 4 * 1024 * 1024;

/// A command name and its argument object.
struct PageCall {
    std::string cmd;
    Json args; ///< always an object
};

/// Parses a call's text into a JSON object; refuses text over kMaxCallBytes,
/// text that is not JSON and JSON that is not an object.
Result<Json> parse_call_text(std::string_view text);
/// Reads the command name and arguments; "args" may be absent or null (no
/// arguments) but otherwise must be an object.
Result<PageCall> read_page_call(const Json& call);

} // namespace shell
