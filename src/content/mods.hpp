#pragma once
// Texture packs: the mods setting as the one text value the game reads.
#include <optional>
#include <string>
#include <vector>

/// The kept pack names joined with ","; nothing when none is kept. A name is
/// trimmed and dropped when empty, hidden, holding "," "/" or "\", or repeated.
std::optional<std::string> env_list(const std::vector<std::string>& mods);
