/*
 * Writes the line-based progress protocol to standard output. Reporter turns a text and a fraction
 * into "progress <fraction> <text>" lines and drops near-repeats. say flushes each line at once,
 * so a reader gets it as soon as it is written.
 */
#include "prepare/progress_lines.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {

// Each run of whitespace becomes one space, and leading or trailing whitespace is dropped: "
// a\t\n b " gives "a b".
std::string collapse_spaces(std::string_view text) {
    std::string out;
    bool in_space = false;
    for (char c : text) {
        const bool space =
            c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (space) {
            in_space = true;
            continue;
        }
        if (in_space && !out.empty())
            out += ' ';
        in_space = false;
        out += c;
    }
    return out;
}

} // namespace

void say(std::string_view text) {
    std::cout << text << '\n' << std::flush;
}

std::optional<std::string> Reporter::update(std::string_view text, double x) {
    // The fraction is clamped to 0..1 and never drops below the highest one seen, even when the
    // line itself is dropped.
    x = std::max(std::clamp(x, 0.0, 1.0), m_fraction);
    m_fraction = x;
    // With the same text, a rise of less than 0.005 is dropped, except when 1 is first reached.
    // After 0.500, 0.503 writes nothing and 0.505 writes "progress 0.505 ...".
    if (m_written && text == m_last_text && x < m_last_emitted + 0.005 &&
        !(x >= 1 && m_last_emitted < 1))
        return std::nullopt;
    m_written = true;
    m_last_text = text;
    m_last_emitted = x;
    char number[16];
    std::snprintf(number, sizeof number, "%.3f", x);
    return "progress " + std::string(number) + " " + collapse_spaces(text);
}

void Reporter::say(std::string_view text, double x) {
    if (auto line = update(text, x))
        ::say(*line);
}

void Reporter::fail(std::string_view text) {
    // Clearing m_written makes update write the line even when it repeats the last one.
    m_written = false;
    say(text, m_fraction);
}
