#pragma once
// Packing a report folder into the zip a user attaches to a problem report.
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace report {

/// Writes the folder's files to `zip`: PPM frames become PNG, the home folder
/// in text files reads "~", and the capture trigger, zips and partial files
/// stay out. Gives the zip's length. `analysis` (the log analysis), when
/// given, runs while the other files are read and converted; the files it
/// writes (triage.json, triage.md) are read once it has finished and go last.
Result<uint64_t> pack(const std::filesystem::path& folder, const std::filesystem::path& zip,
                      std::string_view home, const std::function<void()>& analysis = {});

} // namespace report
