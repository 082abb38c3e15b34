#pragma once
#include "app/result.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// JSON with members kept in the order they were written.
using Json = nlohmann::ordered_json;

/// Parses JSON text; the error is the parser's message without its code prefix.
Result<Json> parse_json(std::string_view text);
/// The parser's message of an exception, without its "[json.exception…] " prefix.
std::string json_error_text(const std::exception& e);
/// Compact JSON text; invalid UTF-8 in strings is replaced, never thrown.
std::string json_text(const Json& value);
/// The text, or JSON null without one.
Json text_or_null(const std::optional<std::string>& text);
