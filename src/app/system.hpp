#pragma once
// Opening links and files with the system, and reading a helper program's output.
#include "app/result.hpp"

#include <string>
#include <string_view>
#include <vector>

/// The link prefixes `open_url` accepts.
std::vector<std::string> allowed_url_prefixes();
/// Opens an https link of one of the known sites; does not wait.
Result<void> open_url(std::string_view url);
/// Shows a path: the path when it exists, else its parent folder; does not wait.
Result<void> reveal(std::string_view path);
/// The program's standard output trimmed, or empty text when it failed.
std::string command_line(std::string_view program, std::vector<std::string> args);
