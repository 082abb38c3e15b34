#pragma once
// The summary of one report folder that the page shows.
#include "app/json.hpp"
#include "report/triage.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace report {

struct Info {
    std::string dir;
    std::string id;
    bool live = false;  ///< the current debug run's folder, and its game still runs
    bool debug = false; ///< events.tsv is readable (older reports have none)
    uint32_t captures = 0;
    bool pending = false; ///< the capture trigger is still waiting for the game
    uint32_t surfaces = 0;
    uint32_t shaders = 0;
    uint64_t bytes = 0;
    uint64_t logBytes = 0;
    std::optional<double> duration; ///< seconds from the last "start" to the last event
    std::optional<std::string> exit;
    std::optional<std::string> signalName; ///< "SIGSEGV" when `exit` is "signal=11"
    bool stopped = false;
    bool crashReport = false;
    std::optional<std::string> zip;
    uint64_t zipBytes = 0;
    std::optional<Triage> triage;
};

Json to_json(const Info& info);

/// Reads the folder back; whatever can't be read counts as absent, so this never fails.
Info info(const std::filesystem::path& folder, bool live);

/// What the events file says about the run.
struct RunEvents {
    std::optional<double> duration;
    std::optional<std::string> exit;
    bool stopped = false;
};
/// Reads events.tsv text; lines without a decimal time in their second field are skipped.
RunEvents read_events(std::string_view text);

} // namespace report
