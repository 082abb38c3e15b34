#pragma once
// Opening links and files with the system's handler.
#include "app/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The link prefixes `open_url` accepts.
std::vector<std::string> allowed_url_prefixes();
/// Opens an https link of one of the known sites; does not wait.
Result<void> open_url(std::string_view url);
/// Shows a path: the path when it exists, else its parent folder; does not
/// wait. Only an absolute path is shown: it begins with "/", so no opener can
/// read it as an option.
Result<void> reveal(std::string_view path);

} // namespace platform
