#pragma once
// Reading a float the way every float reader does (strtof in the C locale,
// rounding to nearest, ties to even, subnormal numbers included), whatever
// the process's locale. Each host's C library declares the call that takes
// a locale in its own header.
#include <optional>
#include <string>

namespace platform {

/// The whole text read as a float; none when it is not all a number.
std::optional<float> read_float(const std::string& text);

} // namespace platform
