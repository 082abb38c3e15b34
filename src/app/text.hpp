#pragma once
#include <filesystem>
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
/// The text quoted for a POSIX shell when it needs quoting.
std::string shell_quote(std::string_view text);
/// "path: system error text", the form of every file-system failure.
std::string file_error(const std::filesystem::path& path, const std::error_code& error);
std::string file_error(const std::filesystem::path& path, int errno_value);
