#pragma once
// Release version texts: "1.2.3", "v1.3", "1.2.0-beta", "1.2+build".
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

/// The numbers of a version text: trimmed, leading "v"/"V" removed, cut at
/// the first "-" or "+", split at "."; none when a piece is not a decimal
/// number that fits in 64 bits (an empty piece included).
std::optional<std::vector<uint64_t>> version_parts(std::string_view text);

/// Whether the text is a version and nothing else, safe to put in a link or
/// a file name: numbers ("1", "1.2.3", at most four), then an optional
/// pre-release ("-beta.2") and build ("+exp.sha"), each of ASCII letters,
/// digits, "." and "-"; at most 64 characters, no leading "v".
bool is_version_text(std::string_view text);

/// Whether `latest` is a newer release than `current`; a release counts as
/// newer than a pre-release ("-…") of the same numbers.
bool is_newer(std::string_view latest, std::string_view current);
