#pragma once
// How long the stages of this machine's last successful builds took, kept in
// build-times.json in the launcher's data folder.
#include "app/result.hpp"
#include "prepare/tracker.hpp"

#include <cstddef>
#include <filesystem>
#include <vector>

/// How many of the newest runs the record keeps.
inline constexpr size_t kKeptBuilds = 5;

/// The recorded runs, oldest first; each run's stage times in the order the
/// stages ran.
struct BuildTimes {
    std::vector<StageSeconds> runs;
};

std::filesystem::path build_times_path(const std::filesystem::path& data);
/// The runs recorded in the data folder `data`: none when the file is
/// missing or can't be read, and only the stage times that make sense.
BuildTimes read_build_times(const std::filesystem::path& data);
/// Adds one successful run to the record (replaced atomically), which then
/// keeps the newest kKeptBuilds; a run without stage times changes nothing.
/// An unreadable record is replaced.
Result<void> record_build_times(const std::filesystem::path& data, const StageSeconds& run);
