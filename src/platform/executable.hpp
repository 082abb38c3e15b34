#pragma once
// Where the running program lives.
#include <filesystem>
#include <optional>

namespace platform {

/// The running program's own file, when the system can say.
std::optional<std::filesystem::path> executable_path();

} // namespace platform
