/*
 * Keeps the events file of a debug run. record_event stamps each event with the current time, and
 * run_ticker polls every two seconds until the live check fails. session_exit records the exit
 * and, for a crash the player did not stop, polls for the system crash report. The ticker writes
 * its "taken" event when the trigger file is gone between two polls.
 */
#include "report/debug_run.hpp"

#include "app/clock.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/folders.hpp"
#include "platform/processes.hpp"
#include "report/report.hpp"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace report {
namespace {

// Crash reports are text of a few hundred kilobytes at most.
constexpr uint64_t kMaxCrashReportBytes = 16u << 20;

} // namespace

void record_event(const fs::path& folder, std::string_view kind, std::string_view detail) {
    const uint64_t ms = now_ms();
    (void)event(folder, ms, utc_text(ms / 1000), kind, detail);
}

// Blocks the calling thread. The live check comes only after each sleep, so the loop can take up
// to two seconds to end.
void run_ticker(const fs::path& folder, const std::function<bool()>& live) {
    bool trigger_before = false;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (!live())
            return;
        std::error_code ec;
        const bool trigger_now = fs::exists(fs::symlink_status(folder / ".dump-now", ec));
        // The trigger existed at the last poll and is gone now, so the capture was taken. A
        // trigger created and removed between two polls makes no event.
        if (trigger_before && !trigger_now)
            record_event(folder, "taken", "");
        trigger_before = trigger_now;
        record_event(folder, "tick", "");
    }
}

void session_exit(const fs::path& folder, const platform::ExitStatus& status, uint64_t start) {
    using Kind = platform::ExitStatus::Kind;
    std::string detail = "unknown";
    if (status.kind == Kind::Exited)
        detail = "code=" + std::to_string(status.value);
    else if (status.kind == Kind::Signaled)
        detail = "signal=" + std::to_string(status.value);
    record_event(folder, "exit", detail);

    // A "stop" event written earlier marks a run the player ended; a file that can't be read
    // counts as no stop.
    const std::string text = read_file(folder / "events.tsv", 4u << 20).value_or(std::string());
    const bool stopped = text.find("\tstop\t") != std::string::npos;
    // Exit code 0 counts as no crash, and so does an unknown status kind.
    const bool crashed =
        (status.kind == Kind::Signaled) || (status.kind == Kind::Exited && status.value != 0);
    const auto crash_dir = platform::crash_reports_dir();
    // Hosts without a crash report folder have nothing to search.
    if (stopped || !crashed || !crash_dir)
        return;
    // Makes up to 20 tries one second apart, as the system may write its report after the exit is
    // seen.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (auto found =
                find_crash_report(*crash_dir, std::string(platform::kGameProcess), start)) {
            const fs::path copy = folder / "crash.ips";
            const auto report = read_file(*found, kMaxCrashReportBytes);
            // The event is written only when the copy succeeded. Either way the search ends once a
            // report is found.
            if (report && write_file_atomic(copy, copy.native() + ".tmp", *report))
                record_event(folder, "crash-report", "file=" + path_text(found->filename()));
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

} // namespace report
