#include "app/clock.hpp"

#include <chrono>
#include <cstdio>

uint64_t now_secs() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

namespace {

struct Civil {
    int64_t year;
    unsigned month, day;
};

// Proleptic Gregorian date of a day count since 1970-01-01, through 400-year
// eras of 146097 days and March-based years.
Civil civil_from_days(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<uint64_t>(days - era * 146097);
    const uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    const int64_t year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

} // namespace

std::string compact_stamp(uint64_t secs) {
    const Civil date = civil_from_days(static_cast<int64_t>(secs / 86400));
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
    return c.substr(0, y) + "-" + c.substr(y, 2) + "-" + c.substr(y + 2, 2) + " " +
           c.substr(y + 5, 2) + ":" + c.substr(y + 7, 2) + ":" + c.substr(y + 9, 2);
}
