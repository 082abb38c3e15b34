#pragma once
// The packaged launcher's own icon in the system's file manager (the .app's
// Finder icon on macOS, the user's application entry on Linux).
#include "app/app.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"

/// Whether the running launcher's package wears its own icon.
bool has_finder_icon();

/// The command: with `set`, the composed icon becomes the package's icon;
/// without, its custom icon goes. The change runs on the window's main thread
/// and the caller waits for it. Gives whether the package now wears it.
Result<bool> finder_icon(AppHandle& app, const Settings& settings, bool set);
