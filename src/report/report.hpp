#pragma once
// Debug report folders: creation, the game's report environment, the events
// file, the zip's place, and the crash report search.
#include "app/result.hpp"
#include "settings/extra_env.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace report {

/// The reports folder in the data root `data`.
std::filesystem::path reports_root(const std::filesystem::path& data);
/// A new report folder `name` (or `name-2`, `name-3`, …) with its dump folders.
Result<std::filesystem::path> create(const std::filesystem::path& root, const std::string& name);
/// The variables that point the game at the report folder.
EnvPairs env(const std::filesystem::path& folder);
/// Appends one line to the folder's events.tsv, with the header when it is new.
Result<void> event(const std::filesystem::path& folder, uint64_t ms, std::string_view utc,
                   std::string_view kind, std::string_view detail);
/// The newest crash report in `dir` named `prefix`…(.ips|.crash) made at or after `since`.
std::optional<std::filesystem::path> find_crash_report(const std::filesystem::path& dir,
                                                       std::string_view prefix, uint64_t since);
/// Milliseconds since the Unix epoch; 0 when the clock reads earlier.
uint64_t now_ms();
/// Where the zip of a report folder goes: beside it, as vesperun1-report-<name>.zip.
std::filesystem::path zip_path(const std::filesystem::path& folder);
/// An unsigned decimal as the report files write it: digits only, after an
/// optional "+"; nothing when empty, malformed or too large.
std::optional<uint64_t> decimal_u64(std::string_view text);

} // namespace report
