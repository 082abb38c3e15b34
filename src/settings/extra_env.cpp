/*
 * Parses the free-text extra environment into (name, value) pairs line by line. It keeps
 * duplicates in order and leaves any "=" after the first one in the value, so "A=b=c" gives ("A",
 * "b=c").
 */
#include "settings/extra_env.hpp"

#include "app/text.hpp"

namespace {

// Only ASCII letters, digits and "_" are allowed, and a name may start with a digit.
bool valid_name(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

EnvPairs parse_extra_env(std::string_view text) {
    EnvPairs pairs;
    for (std::string_view line : split_lines(text)) {
        line = trim(line);
        if (line.empty() || line.starts_with('#'))
            continue;
        // Only "export" followed by exactly one space is removed; the name is trimmed afterwards
        // anyway.
        if (line.starts_with("export "))
            line.remove_prefix(7);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view name = trim(line.substr(0, eq));
        if (!valid_name(name))
            continue;
        std::string_view value = trim(line.substr(eq + 1));
        // Every leading and trailing double quote is dropped, separately from the other end.
        // "\"a\"" and "\"a" both give a, and "\"\"" gives an empty value; single quotes stay.
        while (value.starts_with('"'))
            value.remove_prefix(1);
        while (value.ends_with('"'))
            value.remove_suffix(1);
        pairs.emplace_back(std::string(name), std::string(value));
    }
    return pairs;
}
