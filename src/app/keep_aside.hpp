#pragma once
// A file that cannot be read is kept aside before anything writes over it,
// so what a person wrote by hand is never lost to a save: it moves to
// NAME.unreadable-YYYYMMDD-HHMMSS beside it, never over an earlier one, and
// only the newest few are kept.
#include "app/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>

/// How many kept-aside copies of one file stay; older ones are removed.
inline constexpr std::size_t kKeptAsideCopies = 5;

/// Moves `file` to its kept-aside name for the time `now` (seconds since the
/// epoch; "-2", "-3" … when that name is taken) and gives that name. The
/// move is one rename-like step: the file is whole under one name or the
/// other at every moment.
Result<std::filesystem::path> keep_aside(const std::filesystem::path& file, uint64_t now);

/// Undoes `keep_aside` when the save that asked for it failed, so a failed
/// save leaves the file where it was.
void put_back(const std::filesystem::path& kept, const std::filesystem::path& file);
