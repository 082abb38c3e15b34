#pragma once
// Putting a new package in the place of the running one. The new one is
// unpacked into a sibling staging folder ("NAME.incoming"), exchanged with
// the package in one rename, and the old one waits beside it as
// "NAME.previous" until the new program has started once.
#include "app/result.hpp"

#include <filesystem>

std::filesystem::path staging_of(const std::filesystem::path& package);
std::filesystem::path previous_of(const std::filesystem::path& package);

/// Whether `folder` is a launcher package of the same layout as `package`
/// (the one it is to replace): its program, executable, and its identity file.
Result<void> check_package(const std::filesystem::path& folder,
                           const std::filesystem::path& package);

/// Puts `staged` (a checked package) where `package` is; the old package
/// becomes "NAME.previous" (an older one there is removed first). Either
/// every step happens or the package stays as it was.
Result<void> swap_in_package(const std::filesystem::path& package,
                             const std::filesystem::path& staged);

/// Removes what an earlier update left beside the package (the previous
/// package, a staging folder); called once the new program runs.
void remove_update_leftovers(const std::filesystem::path& package);
