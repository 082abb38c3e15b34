/*
 * Reads, checks and writes the launcher's settings. Each conversion is driven by for_each_setting,
 * which visits every member with its name. read_member picks the JSON check by the member's C++
 * type. parse_settings adds a duplicate-key check to plain parsing, and settings_text writes a
 * fixed two-space layout with one member per line in visit order.
 */
#include "settings/settings.hpp"

#include "app/text.hpp"
#include "formats/decimal.hpp"
#include "platform/folders.hpp"

#include <cmath>
#include <limits>
#include <set>

namespace {

std::string wrong_type(std::string_view name, std::string_view expected) {
    return "invalid value for \"" + std::string(name) + "\": expected " + std::string(expected);
}

// The final branch handles the list-of-texts members. A float that is finite in JSON but overflows
// when narrowed, such as 1e300, becomes infinite and is rejected. Negative, fractional and values
// above 4294967295 all fail the whole-number check.
template <class T> Result<void> read_member(std::string_view name, T& target, const Json& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            return fail(wrong_type(name, "text"));
        target = value.template get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            return fail(wrong_type(name, "true or false"));
        target = value.template get<bool>();
    } else if constexpr (std::is_same_v<T, float>) {
        if (!value.is_number())
            return fail(wrong_type(name, "a number"));
        const auto real = static_cast<float>(value.template get<double>());
        if (!std::isfinite(real))
            return fail(wrong_type(name, "a number in range"));
        target = real;
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        if (!value.is_number_unsigned() ||
            value.template get<uint64_t>() > std::numeric_limits<uint32_t>::max())
            return fail(wrong_type(name, "a whole number from 0 to 4294967295"));
        target = static_cast<uint32_t>(value.template get<uint64_t>());
    } else {
        if (!value.is_array())
            return fail(wrong_type(name, "a list of texts"));
        std::vector<std::string> list;
        for (const auto& item : value) {
            if (!item.is_string())
                return fail(wrong_type(name, "a list of texts"));
            list.push_back(item.template get<std::string>());
        }
        target = std::move(list);
    }
    return {};
}

// Invalid UTF-8 is replaced rather than thrown on, so writing settings cannot fail on text.
std::string json_string(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Lists: "[]" when empty, else one element per line, one level deeper.
std::string list_text(const std::vector<std::string>& list) {
    if (list.empty())
        return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < list.size(); ++i)
        out += "    " + json_string(list[i]) + (i + 1 < list.size() ? ",\n" : "\n");
    return out + "  ]";
}

} // namespace

std::vector<std::string_view> settings_names() {
    std::vector<std::string_view> names;
    const Settings s;
    for_each_setting(s, [&](std::string_view name, const auto&) { names.push_back(name); });
    return names;
}

Settings default_settings() {
    Settings s;
    s.installDir = path_text(platform::default_install_dir());
    return s;
}

// Starts from the defaults, so members left out keep them and unknown members are ignored. After
// the first bad member, later ones are not read, and only that first error is reported.
Result<Settings> settings_from_json(const Json& object) {
    if (!object.is_object())
        return fail("expected a JSON object");
    Settings s = default_settings();
    Result<void> outcome;
    for_each_setting(s, [&](std::string_view name, auto& member) {
        auto it = object.find(std::string(name));
        if (outcome && it != object.end())
            outcome = read_member(name, member, *it);
    });
    if (!outcome)
        return fail(outcome.error());
    return s;
}

Result<Settings> parse_settings(std::string_view text) {
    std::set<std::string> seen;
    std::string duplicate;
    // Only keys at depth 1, the top-level object, are tracked, and only the first duplicate is
    // recorded. Returning true keeps every element in the parsed result.
    auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1 && duplicate.empty() &&
            !seen.insert(parsed.get<std::string>()).second)
            duplicate = parsed.get<std::string>();
        return true;
    };
    const Json object = TRY(parse_json(text, JsonKind::Settings, watch));
    if (!duplicate.empty())
        return fail("duplicate member \"" + duplicate + "\"");
    return settings_from_json(object);
}

// Non-finite values are written as "0.0", and a whole number such as 2 gets ".0", so the member
// reads back as a float. Output holding "e" is left as is.
std::string real_text(float value) {
    if (!std::isfinite(value))
        return "0.0";
    std::string text = shortest_decimal(value);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

Json settings_to_json(const Settings& s) {
    Json out = Json::object();
    for_each_setting(s, [&](std::string_view name, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        // Floats go to the page in their short form (0.1, not 0.10000000149011612).
        if constexpr (std::is_same_v<T, float>)
            out[std::string(name)] = std::stod(real_text(value));
        else
            out[std::string(name)] = value;
    });
    return out;
}

// Members are separated by ",\n  ", so there is no trailing comma. Lists are indented one level
// deeper through list_text.
std::string settings_text(const Settings& s) {
    std::string out = "{\n";
    bool first = true;
    for_each_setting(s, [&](std::string_view name, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        out += first ? "  " : ",\n  ";
        first = false;
        out += json_string(name) + ": ";
        if constexpr (std::is_same_v<T, std::string>)
            out += json_string(value);
        else if constexpr (std::is_same_v<T, bool>)
            out += value ? "true" : "false";
        else if constexpr (std::is_same_v<T, float>)
            out += real_text(value);
        else if constexpr (std::is_same_v<T, uint32_t>)
            out += std::to_string(value);
        else
            out += list_text(value);
    });
    return out + "\n}";
}
