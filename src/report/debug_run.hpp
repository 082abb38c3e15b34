#pragma once
// The bookkeeping of a game started in debug mode, in its report folder: the
// events it lives through, the ticker that shows it still runs, and its end
// (with the system's crash report, when there is one).
#include "platform/process.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace report {

/// Adds one event, stamped now, to the run's events.tsv; a failed write is
/// dropped (the run goes on without it).
void record_event(const std::filesystem::path& folder, std::string_view kind,
                  std::string_view detail);

/// Every two seconds while `live` says so: a "tick" event, and a "taken"
/// event once a capture asked for by .dump-now has been taken.
void run_ticker(const std::filesystem::path& folder, const std::function<bool()>& live);

/// Writes the end of a debug run into its report and, when the game crashed
/// without being stopped, waits a little for the system's crash report and
/// copies it in as crash.ips.
void session_exit(const std::filesystem::path& folder, const platform::ExitStatus& status,
                  uint64_t start);

} // namespace report
