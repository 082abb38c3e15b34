#pragma once
// Where the window's page lives, and the only addresses the window loads.
#include <string_view>

namespace shell {

/// The embedded page's custom scheme and its address.
inline constexpr const char* kPageScheme = "vesperun";
inline constexpr const char* kPageUrl = "vesperun://app/index.html";

/// Whether the window's web view may go to `url`: the embedded page's own
/// addresses (vesperun://app/...) only. A file dropped on the window, a link,
/// or a script that leaves the page would otherwise replace the launcher with
/// something that cannot call it; links go out through the open_url command.
bool page_may_load(std::string_view url);

} // namespace shell
