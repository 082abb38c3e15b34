#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
/// Whether the bytes are valid UTF-8.
bool valid_utf8(std::string_view bytes);
/// A path as UTF-8 text, invalid bytes replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);
/// At most the first `max_bytes` of UTF-8 text, never cut inside a character.
std::string_view cut_utf8(std::string_view text, size_t max_bytes);
/// The pieces between separators, empty ones included ("a::b" gives "a", "", "b").
std::vector<std::string_view> split(std::string_view text, char separator);
/// The lines of a text without their line breaks; a break at the very end
/// does not start another line.
std::vector<std::string_view> split_lines(std::string_view text);
/// The text without ASCII white space at either end.
std::string_view trim(std::string_view text);
/// Whether the text holds any Unicode White_Space character (it must be valid UTF-8).
bool has_unicode_space(std::string_view text);
/// The text between double quotes, with quotes, backslashes and control
/// characters escaped by a backslash (for names in messages).
std::string in_quotes(std::string_view text);
/// The text quoted for a POSIX shell when it needs quoting.
std::string shell_quote(std::string_view text);
/// The whole text as a finite decimal number in the C locale's form: an
/// optional "-", digits with an optional fraction, an optional exponent. None
/// for anything else, for "inf"/"nan" and for a number outside double's
/// range. (Standard libraries differ in whether std::from_chars reads
/// floating point at all; this reads the same everywhere.)
std::optional<double> parse_decimal(std::string_view text);
/// A desktop entry's string value: backslash, line break, tab and carriage
/// return escaped, and a space at either end written "\\s".
std::string desktop_string(std::string_view text);
/// One argument of a desktop entry's Exec= value, ready for the file: in
/// double quotes with '"', '`', '$' and '\\' escaped, '%' doubled, and the
/// whole escaped again as a string value.
std::string exec_quote(std::string_view text);
/// "path: system error text", the form of every file-system failure.
std::string file_error(const std::filesystem::path& path, const std::error_code& error);
std::string file_error(const std::filesystem::path& path, int errno_value);
