#pragma once
// Finding report folders and the files in them.
#include "app/result.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace report {

/// Every regular file below the folder (symbolic links are not followed nor
/// listed), sorted by path; unreadable folders and entries are left out.
std::vector<std::filesystem::path> files(const std::filesystem::path& folder);
/// The report folders in `root` (names that begin with a digit), newest first,
/// at most `limit`.
std::vector<std::filesystem::path> list(const std::filesystem::path& root, size_t limit);
/// The newest report folder in `root`.
std::optional<std::filesystem::path> latest(const std::filesystem::path& root);
/// The report folder named `id`; the id may only hold ASCII letters, digits,
/// "-" and "_", so it never leaves `root`.
Result<std::filesystem::path> by_id(const std::filesystem::path& root, std::string_view id);

} // namespace report
