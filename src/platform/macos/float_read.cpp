/*
 * Parses a whole string as a float in the C locale, so "." is the decimal point whatever the
 * user's locale; empty text or any trailing character gives nothing.
 */
#include "platform/float_read.hpp"

#include <stdlib.h>
#include <xlocale.h>

namespace platform {

std::optional<float> read_float(const std::string& text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    char* end = nullptr;
    const float value = strtof_l(text.c_str(), &end, c_locale);
    if (end == text.c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

} // namespace platform
