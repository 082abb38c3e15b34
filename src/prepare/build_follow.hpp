#pragma once
// Following a build script started without a window: its lines go to
// standard output and the setup's log, and drive the progress lines.
#include "platform/process.hpp"
#include "prepare/progress_lines.hpp"
#include "prepare/tracker.hpp"

#include <fstream>
#include <string>
#include <vector>

struct BuildOutcome {
    explicit BuildOutcome(StageWeights weights) : tracker(std::move(weights)) {}
    int code = -1;
    Tracker tracker;
    std::vector<std::string> last_lines; ///< the last 400 lines, as shown
};

/// Reads the child's two pipes to their end and waits for it; the progress
/// lines weigh the stages with `weights`.
BuildOutcome follow_build(platform::Child& child, Reporter& reporter, std::ofstream* log,
                          StageWeights weights);
