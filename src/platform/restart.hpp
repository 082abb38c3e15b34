#pragma once
// Starting the launcher again at its end, after an update or on request.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/// Starts the launcher again with the same arguments (`args[0]` its name):
/// `program` when given (the launcher in its new package), else this
/// program. Called last, as the process ends. Gives the reason when the new
/// start could not be arranged; on success it may not return at all.
std::string restart_self(const std::vector<std::string>& args,
                         const std::filesystem::path& program);

} // namespace platform
