#pragma once
// The folders directly inside a folder, for choosing one without a native dialog.
#include "app/result.hpp"

#include <filesystem>
#include <string>
#include <vector>

/// The names of the folders directly inside `folder` (links to folders
/// included) and of the regular files (links to them included) whose
/// extension, in any letter case, is one of `extensions` ("pkg", "zip"…);
/// each list sorted without regard to letter case, hidden ones (a name
/// beginning with ".") left out. Refuses a missing path with "PATH: no such
/// folder" and anything else that is not a folder with "PATH: not a folder".
struct FolderListing {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};
Result<FolderListing> list_folder(const std::filesystem::path& folder,
                                  const std::vector<std::string>& extensions);
