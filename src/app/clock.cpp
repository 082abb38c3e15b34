/*
 * Converts Unix seconds into UTC calendar fields and text stamps. civil_from_days and
 * days_from_civil convert between a day count from the Unix epoch and a Gregorian year, month and
 * day, and each undoes the other. compact_stamp builds a year-month-day-dash-hour-minute-second
 * stamp, and utc_text inserts separators into it.
 */
#include "app/clock.hpp"

#include <chrono>
#include <cstdio>

uint64_t now_secs() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before the epoch gives 0 instead of wrapping around in the unsigned result.
    return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

// Through 400-year eras of 146097 days and March-based years.
CivilDate civil_from_days(int64_t days) {
    days += 719468;
    // For negative counts, subtracting 146096 makes the division round down instead of toward
    // zero. For example, -1 gives era -1, not 0.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146097);
    const unsigned year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months are counted from March, with February as 11, so a leap day falls at the end of the
    // year. A day_of_year of 0 gives month 3, day 1.
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    // January and February belong to the next civil year in March-based counting, so one is added
    // for them.
    return {static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2), month, day};
}

int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<int64_t>(day_of_era) - 719468;
}

std::string compact_stamp(uint64_t secs) {
    const CivilDate date = civil_from_days(static_cast<int64_t>(secs / 86400));
    // Seconds within the day. For example, 90061 seconds is day 1 with 3661 seconds left, which
    // prints as 01:01:01.
    const uint64_t tod = secs % 86400;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld%02u%02u-%02u%02u%02u", static_cast<long long>(date.year),
                  date.month, date.day, static_cast<unsigned>(tod / 3600),
                  static_cast<unsigned>(tod % 3600 / 60), static_cast<unsigned>(tod % 60));
    return buf;
}

std::string utc_text(uint64_t secs) {
    const std::string c = compact_stamp(secs);
    // The year may have more than four digits; the rest has a fixed width.
    const size_t y = c.size() - 11;
    // For a four-digit year, y is 4. The dash sits at index 8, so the hour starts at y+5, which is
    // 9.
    return c.substr(0, y) + "-" + c.substr(y, 2) + "-" + c.substr(y + 2, 2) + " " +
           c.substr(y + 5, 2) + ":" + c.substr(y + 7, 2) + ":" + c.substr(y + 9, 2);
}
