#include "formats/decimal.hpp"

#include "platform/float_read.hpp"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace {

// The value in scientific form with `precision` digits after the point, in
// the classic locale: "d.ddde+XX".
std::string scientific_text(float value, int precision) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::scientific << std::setprecision(precision) << static_cast<double>(value);
    return out.str();
}

bool reads_back_as(const std::string& text, float value) {
    return platform::read_float(text) == value;
}

// The significant digits and decimal exponent of the shortest scientific
// text of a finite, non-zero, non-negative value.
std::pair<std::string, int> shortest_digits(float value) {
    std::string text;
    // Nine significant digits always read back as the same float.
    for (int precision = 0; precision <= 8; ++precision) {
        text = scientific_text(value, precision);
        if (reads_back_as(text, value))
            break;
    }
    const size_t e = text.find('e');
    std::string digits = text.substr(0, e);
    std::erase(digits, '.');
    return {digits, std::stoi(text.substr(e + 1))};
}

std::string scientific_form(const std::string& digits, int exponent) {
    std::string out(1, digits[0]);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    out += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10)
        out += '0';
    return out + std::to_string(magnitude);
}

// Fixed form. A whole number with more places than significant digits is
// written exactly, as printf's %.0f would.
std::string fixed_form(float value, const std::string& digits, int exponent) {
    const int count = static_cast<int>(digits.size());
    if (exponent < 0)
        return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    if (exponent + 1 >= count) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::fixed << std::setprecision(0) << static_cast<double>(value);
        return out.str();
    }
    const auto point = static_cast<size_t>(exponent + 1);
    return digits.substr(0, point) + "." + digits.substr(point);
}

} // namespace

std::string shortest_decimal(float value) {
    if (std::isnan(value))
        return "nan";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value))
        return sign + "inf";
    if (value == 0)
        return sign + "0";
    const float magnitude = std::fabs(value);
    const auto [digits, exponent] = shortest_digits(magnitude);
    std::string fixed = fixed_form(magnitude, digits, exponent);
    std::string scientific = scientific_form(digits, exponent);
    return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}
