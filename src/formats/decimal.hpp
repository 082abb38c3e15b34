#pragma once
// Floating-point numbers as the launcher writes them (the settings file, the
// game's environment).
#include <string>

/// The shortest decimal text that reads back as the same float, in the form
/// std::to_chars gives without a format (fixed or scientific, whichever is
/// shorter; fixed on a tie). Every floating-point number the launcher writes
/// goes through here: the system libc++ of the macOS versions we support has
/// no floating-point std::to_chars (it came with macOS 13.3).
std::string shortest_decimal(float value);
