#pragma once
// Exchanging two folders in one atomic step, where the file system can.
#include <filesystem>

namespace platform {

/// How an exchange went.
enum class Swap {
    Done,        ///< each path now names what the other named
    Unsupported, ///< the system or file system cannot exchange; nothing changed
    Failed,      ///< any other failure; nothing changed
};

/// Exchanges what `a` and `b` name in one step, so neither path is ever
/// missing. `error` gets errno when the result is Failed.
Swap swap_paths(const std::filesystem::path& a, const std::filesystem::path& b, int& error);

} // namespace platform
