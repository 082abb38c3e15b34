#pragma once
// The folders directly inside a folder, for choosing one without a native dialog.
#include "app/result.hpp"

#include <filesystem>
#include <string>
#include <vector>

/// The names of the folders directly inside `folder` (links to folders
/// included), sorted without regard to letter case; hidden ones (a name
/// beginning with ".") are left out. Refuses a missing path with
/// "PATH: no such folder" and anything else that is not a folder with
/// "PATH: not a folder".
Result<std::vector<std::string>> list_subfolders(const std::filesystem::path& folder);
