#pragma once
// The report the launcher works on: the last debug run's, else the newest on disk.
#include "app/app_state.hpp"
#include "app/result.hpp"
#include "report/report_info.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace report {

/// A report folder, and whether its game still runs.
struct Current {
    std::filesystem::path folder;
    bool live = false;
};

/// The recorded debug run, else the newest folder in the reports root (not live).
std::optional<Current> current_report(AppState& state, const std::filesystem::path& root);
/// The report named `id`, or the current one without an id.
Result<Current> report_dir(AppState& state, const std::filesystem::path& root,
                           const std::optional<std::string>& id);
/// Asks the running debug game for a frame; gives the report afterwards.
Result<Info> report_capture(AppState& state);
/// Whether `folder` is the live report of `current`, path component by component.
bool is_live(const std::optional<Current>& current, const std::filesystem::path& folder);

} // namespace report
