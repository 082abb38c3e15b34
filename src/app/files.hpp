#pragma once
// Whole-file reads and atomic writes.
#include "app/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

/// The whole file, or "path: system error text".
Result<std::string> read_file(const std::filesystem::path& path);

enum class Durability { Plain, Flushed };

/// Writes `temp` (created or truncated) and renames it over `target`; on any
/// failure the old target stays. Flushed syncs the data before the rename and
/// the folder after it.
Result<void> write_file_atomic(const std::filesystem::path& target,
                               const std::filesystem::path& temp, std::string_view bytes,
                               Durability durability = Durability::Plain);
