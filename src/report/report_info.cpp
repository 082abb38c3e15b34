/*
 * Gathers what the launcher shows about one report folder into an Info. It collects the zip beside
 * the folder, the run's events, the captures and any pending trigger, counts of dumped surfaces
 * and shaders, total file bytes, the log size, a copied crash report and triage data. read_events
 * turns events.tsv into a duration, the exit detail and a stop flag. to_json gives JSON with null
 * for absent values.
 */
#include "report/report_info.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "report/capture.hpp"
#include "report/listing.hpp"
#include "report/report.hpp"
#include "report/session_end.hpp"

#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace report {
namespace {

// A session writes a few dozen lines of events.
constexpr uint64_t kMaxEventsBytes = 4u << 20;

// The length of a file (following links); nothing when it can't be read.
std::optional<uint64_t> length(const fs::path& path) {
    // stat follows links, so a link reports the size of its target.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool in_folder_named(const fs::path& file, std::string_view name) {
    // Only the direct parent counts: "surf/a.ppm" is a surface, but "surf/x/a.ppm" is not.
    return file.parent_path().filename() == name;
}

void count_files(const fs::path& folder, Info& out) {
    for (const auto& file : files(folder)) {
        const std::string& native = file.native();
        if (in_folder_named(file, "surf") && native.ends_with(".ppm"))
            ++out.surfaces;
        if (in_folder_named(file, "shaders") && native.ends_with("_ps.hlsl"))
            ++out.shaders;
        // Every listed file adds to the byte total; a file that can't be sized adds 0.
        out.bytes += length(file).value_or(0);
    }
}

} // namespace

RunEvents read_events(std::string_view text) {
    RunEvents out;
    std::optional<uint64_t> start;
    uint64_t last = 0;
    for (std::string_view line : split(text, '\n')) {
        // Lines ending in CR LF are read the same as lines ending in LF.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with('#'))
            continue;
        const auto fields = split(line, '\t');
        if (fields.size() < 2)
            continue;
        const auto ms = decimal_u64(fields[1]);
        if (!ms)
            continue;
        // Any line with a valid time sets last, even one with no event name, so the duration runs
        // to the last timestamped line in file order.
        last = *ms;
        if (fields.size() < 4)
            continue;
        // A later exit line replaces an earlier one, and an exit line with no detail field clears
        // it. A later start also replaces an earlier one.
        if (fields[3] == "stop")
            out.stopped = true;
        else if (fields[3] == "exit")
            out.exit = fields.size() > 4 ? std::optional<std::string>(fields[4]) : std::nullopt;
        else if (fields[3] == "start")
            start = *ms;
    }
    if (start)
        out.duration = static_cast<double>(last > *start ? last - *start : 0) / 1000.0;
    return out;
}

Json to_json(const Info& info) {
    return Json{{"dir", info.dir},
                {"id", info.id},
                {"live", info.live},
                {"debug", info.debug},
                {"captures", info.captures},
                {"pending", info.pending},
                {"surfaces", info.surfaces},
                {"shaders", info.shaders},
                {"bytes", info.bytes},
                {"logBytes", info.logBytes},
                {"duration", info.duration ? Json(*info.duration) : Json()},
                {"exit", text_or_null(info.exit)},
                {"signalName", text_or_null(info.signalName)},
                {"stopped", info.stopped},
                {"crashReport", info.crashReport},
                {"zip", text_or_null(info.zip)},
                {"zipBytes", info.zipBytes},
                {"triage", info.triage ? to_json(*info.triage) : Json()}};
}

Info info(const fs::path& folder, bool live) {
    Info out;
    const fs::path zip = zip_path(folder);
    if (const auto bytes = length(zip)) {
        out.zip = path_text(zip);
        out.zipBytes = *bytes;
    }
    // A readable UTF-8 events file marks the folder as a debug run. Without it, duration, exit and
    // stopped keep their defaults.
    if (const auto events = read_file(folder / "events.tsv", kMaxEventsBytes);
        events && valid_utf8(*events)) {
        out.debug = true;
        RunEvents run = read_events(*events);
        out.duration = run.duration;
        out.exit = std::move(run.exit);
        if (out.exit)
            out.signalName = exit_signal_name(*out.exit);
        out.stopped = run.stopped;
    }
    out.dir = path_text(folder);
    out.id = path_text(folder.filename());
    out.captures = count_captures(folder);
    struct stat st {};
    // Pending while the .dump-now trigger still exists.
    out.pending = ::stat((folder / ".dump-now").c_str(), &st) == 0;
    count_files(folder, out);
    out.logBytes = length(folder / "game.log").value_or(0);
    // Only a regular file counts; the same stat buffer is reused from the check above.
    out.crashReport = ::stat((folder / "crash.ips").c_str(), &st) == 0 && S_ISREG(st.st_mode);
    out.triage = read_triage(folder);
    // The triage is settled using whether the events say the player stopped the run.
    if (out.triage)
        settle_session_end(*out.triage, out.stopped ? StoppedByPlayer::Yes : StoppedByPlayer::No);
    out.live = live;
    return out;
}

} // namespace report
