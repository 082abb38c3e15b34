/*
 * Turns a record of earlier build runs into stage weights and worst-case stage times.
 * times_by_stage gathers each stage's seconds across all runs. learned_weights rescales the
 * default table with the medians of those seconds, and longest_stage_times takes their maxima.
 */
#include "prepare/learned_weights.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// A recorded stage still counts for a little, so the bar moves when it ends.
constexpr double kLeastWeight = 0.01;

using StageRecord = std::vector<std::pair<std::string, std::vector<double>>>;

// Every recorded stage with all its times, in the order first recorded.
StageRecord times_by_stage(const BuildTimes& history) {
    StageRecord out;
    for (const auto& run : history.runs) {
        for (const auto& [id, seconds] : run) {
            // The lookup is linear and keeps stages in the order they were first seen. Every entry
            // gets at least one time, so median and max_element below never see an empty list.
            auto it = std::find_if(out.begin(), out.end(),
                                   [&id](const auto& entry) { return entry.first == id; });
            if (it == out.end())
                it = out.insert(out.end(), {id, {}});
            it->second.push_back(seconds);
        }
    }
    return out;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // An odd count takes the middle value and an even count averages the two middle ones:
    // {4,1,3,2} sorts to {1,2,3,4} and gives 2.5.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void set_weight(StageWeights& weights, const std::string& id, double value) {
    for (auto& [each, w] : weights) {
        if (each == id) {
            w = value;
            return;
        }
    }
    weights.emplace_back(id, value);
}

} // namespace

StageWeights learned_weights(const BuildTimes& history) {
    StageWeights weights = default_stage_weights();
    StageSeconds medians;
    double default_share = 0, recorded_seconds = 0;
    for (const auto& [id, times] : times_by_stage(history)) {
        medians.emplace_back(id, median(times));
        // A stage missing from the default table counts 1.0 here, and set_weight appends it below.
        default_share += weight_in(weights, id);
        recorded_seconds += medians.back().second;
    }
    // This covers both an empty history and medians that are all zero, where the scale would
    // divide by zero.
    if (recorded_seconds <= 0)
        return weights;
    // Example: ppu weighs 30 and compile 50 by default. With medians of 600 s and 400 s, scale is
    // 80/1000 = 0.08, so ppu becomes 48 and compile 32.
    const double scale = default_share / recorded_seconds;
    for (const auto& [id, seconds] : medians)
        set_weight(weights, id, std::max(seconds * scale, kLeastWeight));
    return weights;
}

StageSeconds longest_stage_times(const BuildTimes& history) {
    StageSeconds out;
    for (const auto& [id, times] : times_by_stage(history))
        out.emplace_back(id, *std::max_element(times.begin(), times.end()));
    return out;
}
