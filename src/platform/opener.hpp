#pragma once
// Opening links and files with the system's handler.
#include "app/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The link prefixes `open_url` accepts.
std::vector<std::string> allowed_url_prefixes();
/// Opens an https link of one of the known sites; does not wait.
Result<void> open_url(std::string_view url);
/// Shows a path: the path when it exists, else its parent folder; does not
/// wait. A file is shown in its folder, never opened (a report zip would be
/// unpacked, a log opened in an editor). Only an absolute path is shown: it
/// begins with "/", so no opener can read it as an option.
Result<void> reveal(std::string_view path);

/// The opener's arguments that show `target` on the host named as
/// `host_os()` names it: Finder's `open -R FILE` selects a file in its folder
/// on macOS; elsewhere the file's folder is opened.
std::vector<std::string> reveal_arguments(const std::filesystem::path& target, bool is_folder,
                                          std::string_view os);

} // namespace platform
