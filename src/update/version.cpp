/*
 * Parses and compares release version texts. version_parts keeps only the dotted numbers,
 * is_version_text checks a whole text's shape and length, and is_newer compares numbers first and
 * then the pre-release mark. Every number piece goes through decimal, which accepts only ASCII
 * digits that fit in 64 bits.
 */
#include "update/version.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <charconv>

namespace {

std::optional<uint64_t> decimal(std::string_view piece) {
    // The digit check comes first, so from_chars only ever sees a non-empty run of digits.
    if (piece.empty() || !std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Too many digits for 64 bits is out of range, so "18446744073709551616" gives none.
    if (error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

// The text up to its first "+": build metadata never makes a pre-release.
std::string_view before_build(std::string_view text) {
    return text.substr(0, text.find('+'));
}

bool is_prerelease(std::string_view text) {
    return before_build(text).find('-') != std::string_view::npos;
}

} // namespace

std::optional<std::vector<uint64_t>> version_parts(std::string_view text) {
    text = trim(text);
    // Every leading v is dropped: "vV1.2" gives 1, 2.
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    // "1.2.0-beta+x" is cut to "1.2.0".
    text = text.substr(0, text.find_first_of("-+"));
    std::vector<uint64_t> parts;
    // split keeps empty pieces, so "1..2" or "1." fails.
    for (std::string_view piece : split(text, '.')) {
        const auto number = decimal(piece);
        if (!number)
            return std::nullopt;
        parts.push_back(*number);
    }
    return parts;
}

namespace {

bool identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '.' || c == '-';
}

// A pre-release or build part after its sign: not empty, no empty piece.
bool identifiers(std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, identifier_char) &&
           !part.starts_with('.') && !part.ends_with('.') &&
           part.find("..") == std::string_view::npos;
}

} // namespace

bool is_version_text(std::string_view text) {
    if (text.empty() || text.size() > 64)
        return false;
    const size_t plus = text.find('+');
    // The build part is everything after the first "+", so a second "+" fails the identifier
    // check.
    const std::string_view build = plus == std::string_view::npos ? "" : text.substr(plus + 1);
    const std::string_view main = text.substr(0, plus);
    if (plus != std::string_view::npos && !identifiers(build))
        return false;
    // The pre-release starts at the first "-" before any "+": "1.0-rc-1" has pre-release "rc-1".
    const size_t minus = main.find('-');
    const std::string_view numbers = main.substr(0, minus);
    if (minus != std::string_view::npos && !identifiers(main.substr(minus + 1)))
        return false;
    const auto pieces = split(numbers, '.');
    // An empty number part is one empty piece, which decimal refuses, so "-beta" or "v1" fail; at
    // most four numbers.
    return pieces.size() <= 4 && std::ranges::all_of(pieces, [](std::string_view piece) {
               return decimal(piece).has_value();
           });
}

bool is_newer(std::string_view latest, std::string_view current) {
    auto a = version_parts(latest);
    auto b = version_parts(current);
    if (!a || !b)
        return false;
    // Zero padding makes "1.2" equal to "1.2.0".
    const size_t length = std::max(a->size(), b->size());
    a->resize(length, 0);
    b->resize(length, 0);
    // Vectors compare element by element: [1,10,0] is greater than [1,9,5].
    if (*a != *b)
        return *a > *b;
    // With equal numbers, only a release over a pre-release counts: "1.2.0" is newer than
    // "1.2.0-beta", two pre-releases never are, and "+build" alone is no pre-release.
    return is_prerelease(current) && !is_prerelease(latest);
}
