#pragma once
// Reading a float the way every float reader does (strtof in the C locale,
// rounding to nearest, ties to even, subnormal numbers included), whatever
// the process's locale. Each host's C library names the locale-taking call
// in its own header (app/linux, app/macos).
#include <optional>
#include <string>

/// The whole text read as a float; none when it is not all a number.
std::optional<float> read_float(const std::string& text);
