#pragma once
// The packaged launcher's own icon in the desktop's application list. On
// Linux that is the user's application entry for the launcher, which carries
// the composed icon; removing the entry gives the package's own icon back.
#include "app/result.hpp"

#include <filesystem>
#include <optional>
#include <string>

/// The user's application entry for the launcher.
std::filesystem::path user_app_entry();
/// Whether the launcher wears its own icon there.
bool has_finder_icon();
/// The entry's text.
std::string app_entry(const std::filesystem::path& program, const std::filesystem::path& icon);

/// The command: with `set`, the composed icon becomes the launcher's icon;
/// without, the entry goes. Gives whether the launcher now wears it.
Result<bool> finder_icon(bool set);
