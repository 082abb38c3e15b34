#pragma once
// Frame captures of a live debug run: the trigger for the game, the kept
// frame, the captures file and the "capture" event.
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace report {

/// Asks the game for a frame (the .dump-now trigger), keeps the last whole
/// frame it wrote as shots/shot<n>.ppm, and records capture n in captures.txt
/// and events.tsv. Stops at the first failure; what was written stays.
Result<void> capture(const std::filesystem::path& folder, std::string_view utc, uint64_t ms);
/// The lines of captures.txt that begin with "capture "; 0 without a readable file.
uint32_t count_captures(const std::filesystem::path& folder);
/// The frame number of the last "] captured frame " line within the log's
/// last 512 KiB.
std::optional<uint64_t> last_captured_frame(const std::filesystem::path& log);

} // namespace report
