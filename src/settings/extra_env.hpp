#pragma once
// The settings' `extraEnv` text: one NAME=value per line for the game.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

/// The valid lines as (name, value) pairs, in order. Skips empty lines,
/// comments, lines without "=" and names that are not letters, digits and "_";
/// drops a leading "export " and the double quotes around a value.
EnvPairs parse_extra_env(std::string_view text);
