#pragma once
// Talking to the Steam client, which lies outside the launcher.
#include "app/result.hpp"

namespace platform {

/// Asks the Steam client to quit and waits until the request is made; fails
/// with "Steam did not answer" when the client's helper reports a failure.
Result<void> quit_steam();

} // namespace platform
