#pragma once
// The log analysis of a report: running the port's log_triage.py on a report
// folder and reading back the triage.json it leaves there.
#include "app/json.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace report {

/// One finding of the analysis.
struct Issue {
    std::string category;
    std::string severity;
    std::string title;
    uint64_t count = 0;
    std::optional<double> first; ///< seconds into the run, as the script counts them
    std::optional<double> last;
    /// What the finding is about when it is the session's end, so the page
    /// can word it: "exit-code", "exit-signal", "crash-report" or "stopped";
    /// empty for a finding in the log, whose title the page shows as it is.
    std::string kind;
    std::optional<uint64_t> value;         ///< the exit code or the signal's number
    std::optional<std::string> signalName; ///< "SIGSEGV", for "exit-signal" and "stopped"
    bool operator==(const Issue&) const = default;
};

/// The analysis of a report, as the page shows it.
struct Triage {
    uint64_t errors = 0;
    uint64_t warnings = 0;
    uint64_t expected = 0;
    uint64_t captures = 0;
    bool stale = false; ///< the game log changed after the analysis
    std::string md;     ///< triage.md's path, whether or not it exists
    std::vector<Issue> top;
    std::vector<std::pair<std::string, uint64_t>> categories; ///< highest count first
};

Json to_json(const Issue& issue);
Json to_json(const Triage& triage);

/// The analysis a triage.json holds (without `stale` and `md`). Members that
/// don't have the expected form read as defaults; the lists and texts are cut
/// to what the page shows (100 top issues, 64 categories, 512-byte texts).
Triage triage_from_json(const Json& json);
/// The analysis in the folder's triage.json; nothing when that file is missing
/// or not JSON. Members that don't have the expected form read as defaults.
std::optional<Triage> read_triage(const std::filesystem::path& folder);

/// Where the port's log_triage.py may be, in the order to try.
std::vector<std::filesystem::path> triage_script_candidates(const Settings& settings);
/// Runs log_triage.py on the folder and waits for it; its last line on
/// standard error is the message when it fails.
Result<void> run_triage(const std::filesystem::path& folder, const Settings& settings);
/// The same with the candidates given, for tests.
Result<void> run_triage(const std::vector<std::filesystem::path>& candidates,
                        const std::filesystem::path& folder);

} // namespace report
