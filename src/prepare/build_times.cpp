/*
 * Reads and writes the record of stage times as JSON shaped {"runs":[{"stages":{id: seconds}}]}.
 * Reading is lenient: a part of the wrong shape, an empty id or an implausible time is dropped
 * rather than failing the read, and a run left with no times is skipped. Recording filters the new
 * run in the same way, appends it to what was read, trims the list to the newest kKeptBuilds and
 * writes the whole file through a temporary file.
 */
#include "prepare/build_times.hpp"

#include "app/files.hpp"
#include "app/json.hpp"
#include "app/text.hpp"

#include <cmath>

namespace fs = std::filesystem;

namespace {

// A stage that took longer than a week was timed across a sleep or a clock
// jump, and says nothing about the next build.
constexpr double kLongestPlausible = 7 * 24 * 3600.0;

bool plausible(const Json& seconds) {
    if (!seconds.is_number())
        return false;
    const double value = seconds.get<double>();
    // Rejects NaN, infinities, negative values and anything over a week; a time of 0 seconds is
    // kept.
    return std::isfinite(value) && value >= 0 && value <= kLongestPlausible;
}

// One run's "stages" member; what isn't a plausible time is left out.
StageSeconds run_from_json(const Json& run) {
    StageSeconds out;
    if (!run.is_object())
        return out;
    const auto stages = run.find("stages");
    if (stages == run.end() || !stages->is_object())
        return out;
    for (const auto& [id, seconds] : stages->items()) {
        if (!id.empty() && plausible(seconds))
            out.emplace_back(id, seconds.get<double>());
    }
    return out;
}

BuildTimes from_json(const Json& json) {
    BuildTimes times;
    if (!json.is_object())
        return times;
    const auto runs = json.find("runs");
    if (runs == json.end() || !runs->is_array())
        return times;
    for (const auto& each : *runs) {
        auto run = run_from_json(each);
        if (!run.empty())
            times.runs.push_back(std::move(run));
    }
    // With 7 runs read and kKeptBuilds at 5, the first two (the oldest) are erased, which keeps
    // runs 3 to 7.
    if (times.runs.size() > kKeptBuilds)
        times.runs.erase(times.runs.begin(), times.runs.end() - kKeptBuilds);
    return times;
}

Json to_json(const BuildTimes& times) {
    Json runs = Json::array();
    for (const auto& run : times.runs) {
        Json stages = Json::object();
        for (const auto& [id, seconds] : run)
            stages[id] = seconds;
        runs.push_back(Json{{"stages", std::move(stages)}});
    }
    return Json{{"runs", std::move(runs)}};
}

} // namespace

fs::path build_times_path(const fs::path& data) {
    return data / "build-times.json";
}

BuildTimes read_build_times(const fs::path& data) {
    // A small file the launcher writes itself, held to the settings file's limit.
    const auto json = read_json_file(build_times_path(data), JsonKind::Settings);
    return json ? from_json(*json) : BuildTimes{};
}

Result<void> record_build_times(const fs::path& data, const StageSeconds& run) {
    StageSeconds kept;
    for (const auto& [id, seconds] : run) {
        // Wrapping the double in Json reuses the reader's check, so no time is written that a
        // later read would drop.
        if (!id.empty() && plausible(Json(seconds)))
            kept.emplace_back(id, seconds);
    }
    if (kept.empty())
        return {};
    BuildTimes times = read_build_times(data);
    times.runs.push_back(std::move(kept));
    if (times.runs.size() > kKeptBuilds)
        times.runs.erase(times.runs.begin(), times.runs.end() - kKeptBuilds);
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec)
        return fail(file_error(data, ec));
    // With error_handler_t::replace, invalid UTF-8 in a stage id is replaced instead of making
    // dump throw.
    const std::string text =
        to_json(times).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return write_file_atomic(build_times_path(data), data / "build-times.json.tmp", text);
}
