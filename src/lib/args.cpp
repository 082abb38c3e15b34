/*
 * Reads a command's named arguments out of its JSON object. Each kind has two getters: the
 * optional one gives nothing for an absent or null member and fails on a wrong type, and the
 * required one wraps it, turning nothing into a "missing" error. Every error text names the
 * argument and the command.
 */
#include "lib/args.hpp"

// An argument value that is not an object acts as if every member were absent, so required getters
// report "missing" rather than a type error.
const Json* Args::find(std::string_view name) const {
    if (!m_object.is_object())
        return nullptr;
    auto it = m_object.find(std::string(name));
    // Null is folded into absent, so {"x": null} reads like {}.
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string Args::prefix(std::string_view name) const {
    // For name "path" and command "open" a missing argument reads: invalid argument "path" for
    // command open: missing.
    return "invalid argument \"" + std::string(name) + "\" for command " + std::string(m_command) +
           ": ";
}

std::string Args::missing(std::string_view name) const {
    return prefix(name) + "missing";
}

std::string Args::mistyped(std::string_view name, std::string_view expected) const {
    return prefix(name) + "expected " + std::string(expected);
}

Result<std::string> Args::text(std::string_view name) const {
    auto value = TRY(optional_text(name));
    if (!value)
        return fail(missing(name));
    return *value;
}

Result<std::optional<std::string>> Args::optional_text(std::string_view name) const {
    const Json* value = find(name);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_string())
        return fail(mistyped(name, "text"));
    return value->get<std::string>();
}

Result<bool> Args::boolean(std::string_view name) const {
    auto value = TRY(optional_boolean(name));
    if (!value)
        return fail(missing(name));
    return *value;
}

Result<std::optional<bool>> Args::optional_boolean(std::string_view name) const {
    const Json* value = find(name);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_boolean())
        return fail(mistyped(name, "true or false"));
    return value->get<bool>();
}

Result<double> Args::number(std::string_view name) const {
    auto value = TRY(optional_number(name));
    if (!value)
        return fail(missing(name));
    return *value;
}

Result<std::optional<double>> Args::optional_number(std::string_view name) const {
    const Json* value = find(name);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_number())
        return fail(mistyped(name, "a number"));
    // Integers and fractions alike come back as double.
    return value->get<double>();
}

Result<std::vector<std::string>> Args::text_list(std::string_view name) const {
    auto value = TRY(optional_text_list(name));
    if (!value)
        return fail(missing(name));
    return *value;
}

Result<std::optional<std::vector<std::string>>>
Args::optional_text_list(std::string_view name) const {
    const Json* value = find(name);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_array())
        return fail(mistyped(name, "a list of texts"));
    std::vector<std::string> out;
    // One non-text item fails the whole list with the same message a non-array gets, so no partial
    // list is returned.
    for (const auto& item : *value) {
        if (!item.is_string())
            return fail(mistyped(name, "a list of texts"));
        out.push_back(item.get<std::string>());
    }
    return out;
}
