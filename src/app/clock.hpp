#pragma once
#include <cstdint>
#include <string>

/// Whole seconds since the Unix epoch; 0 when the clock reads earlier.
uint64_t now_secs();
/// "YYYY-MM-DD hh:mm:ss" in UTC.
std::string utc_text(uint64_t secs);
/// "YYYYMMDD-hhmmss" in UTC, used for folder names.
std::string compact_stamp(uint64_t secs);

/// A proleptic Gregorian date.
struct CivilDate {
    int64_t year;
    unsigned month; ///< 1..12
    unsigned day;   ///< 1..31
};
/// The date of a day count since 1970-01-01.
CivilDate civil_from_days(int64_t days);
/// Days since 1970-01-01 of a date; `day` may run past the end of the month
/// and then counts on into the next.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
