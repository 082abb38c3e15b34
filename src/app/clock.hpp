#pragma once
#include <cstdint>
#include <string>

/// Whole seconds since the Unix epoch; 0 when the clock reads earlier.
uint64_t now_secs();
/// "YYYY-MM-DD hh:mm:ss" in UTC.
std::string utc_text(uint64_t secs);
/// "YYYYMMDD-hhmmss" in UTC, used for folder names.
std::string compact_stamp(uint64_t secs);
