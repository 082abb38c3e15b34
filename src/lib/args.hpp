#pragma once
// A command's named arguments, decoded by member name. A missing or mistyped
// argument gives the bridge's own message; an optional one may be null or absent.
#include "app/json.hpp"
#include "app/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Args {
  public:
    Args(std::string_view command, const Json& object) : m_command(command), m_object(object) {}

    Result<std::string> text(std::string_view name) const;
    Result<std::optional<std::string>> optional_text(std::string_view name) const;
    Result<bool> boolean(std::string_view name) const;
    Result<std::optional<bool>> optional_boolean(std::string_view name) const;
    Result<double> number(std::string_view name) const;
    Result<std::optional<double>> optional_number(std::string_view name) const;
    Result<std::vector<std::string>> text_list(std::string_view name) const;
    Result<std::optional<std::vector<std::string>>> optional_text_list(std::string_view name) const;
    /// A record argument, decoded by the record's own reader.
    template <class F>
    auto record(std::string_view name, F decode) const
        -> Result<typename decltype(decode(std::declval<const Json&>()))::value_type> {
        const Json* value = find(name);
        if (value == nullptr)
            return fail(missing(name));
        auto decoded = decode(*value);
        if (!decoded)
            return fail(prefix(name) + decoded.error());
        return decoded;
    }
    /// A record argument that may be null or absent.
    template <class F>
    auto optional_record(std::string_view name, F decode) const -> Result<
        std::optional<typename decltype(decode(std::declval<const Json&>()))::value_type>> {
        if (find(name) == nullptr)
            return std::nullopt;
        return TRY(record(name, decode));
    }

  private:
    const Json* find(std::string_view name) const;
    std::string prefix(std::string_view name) const;
    std::string missing(std::string_view name) const;
    std::string mistyped(std::string_view name, std::string_view expected) const;

    std::string_view m_command;
    const Json& m_object;
};
