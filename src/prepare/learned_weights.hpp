#pragma once
// What this machine's earlier builds say about the next one: how much of the
// whole each stage is, and how long a stage may take before it is overdue.
#include "prepare/build_times.hpp"
#include "prepare/tracker.hpp"

/// The default stage weights moved to this machine's recorded times: a stage
/// with recorded times weighs the median of its times, scaled so that the
/// recorded stages together keep the share the default table gives them; a
/// stage never recorded keeps its default weight. No weight is below 0.01.
/// Without a record these are the default weights.
StageWeights learned_weights(const BuildTimes& history);
/// The longest each recorded stage has taken, in seconds.
StageSeconds longest_stage_times(const BuildTimes& history);
