#pragma once
// Whole-file reads and atomic writes.
#include "app/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

/// Whether the path is a regular file (following links); false on any error.
bool is_file(const std::filesystem::path& path);
/// Whether the path is a folder (following links); false on any error.
bool is_folder(const std::filesystem::path& path);

/// Writes all the bytes to the descriptor; a failure names `path`.
Result<void> write_all(int fd, std::string_view bytes, const std::filesystem::path& path);
/// Flushes a folder's entries (names created, renamed or removed in it); errors are ignored.
void sync_folder(const std::filesystem::path& folder);

/// The whole file, or "path: system error text".
Result<std::string> read_file(const std::filesystem::path& path);

enum class Durability { Plain, Flushed };

/// Writes `temp` (created or truncated) and renames it over `target`; on any
/// failure the old target stays. Flushed syncs the data before the rename and
/// the folder after it.
Result<void> write_file_atomic(const std::filesystem::path& target,
                               const std::filesystem::path& temp, std::string_view bytes,
                               Durability durability = Durability::Plain);
