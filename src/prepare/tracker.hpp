#pragma once
// The build script's line protocol turned into stage states and a weighted
// completion fraction.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The line without terminal control sequences (ESC "[" … letter).
std::string strip_esc(std::string_view line);
/// Stage ids with their shares of the whole build, in build order.
using StageWeights = std::vector<std::pair<std::string, double>>;
/// How long stages took, in seconds, by stage id.
using StageSeconds = std::vector<std::pair<std::string, double>>;

/// A stage's share of the whole build in the default table; 1 for a stage the
/// table doesn't know.
double weight(std::string_view id);
/// A stage's share in `weights`; 1 for a stage they don't name.
double weight_in(const StageWeights& weights, std::string_view id);
/// Every stage of the default table with its weight, in build order.
std::vector<std::pair<std::string_view, double>> stage_weights();
/// The default table as StageWeights.
StageWeights default_stage_weights();
/// A stage's label; the neutral label for none or an unknown stage.
std::string stage_text(std::optional<std::string_view> id);

class Tracker {
  public:
    enum class State { Planned = 0, Running = 1, Done = 2, Failed = 3 };
    struct Step {
        std::string id;
        double started = 0;
        double sub = 0;
        State state = State::Planned;
        /// Seconds from its start to its end, once it ran and finished.
        std::optional<double> took;
    };

    /// A tracker that weighs the stages with the default table.
    Tracker() : Tracker(default_stage_weights()) {}
    explicit Tracker(StageWeights weights) : m_weights(std::move(weights)) {}

    /// Reads one output line, `elapsed` seconds after the run began.
    void feed(std::string_view line, double elapsed);
    /// The completion fraction, 0…1.
    double fraction(double elapsed) const;
    /// The first step in progress (running or failed), if any.
    const Step* current() const;
    /// How long each step that ran and finished took, in the order planned.
    StageSeconds durations() const;

    const std::vector<Step>& steps() const { return m_steps; }
    const std::vector<std::string>& missing() const { return m_missing; }
    const std::vector<std::string>& missing_text() const { return m_missing_text; }
    const std::vector<std::string>& errors() const { return m_errors; }

  private:
    Step* find(std::string_view id);

    StageWeights m_weights;
    std::vector<Step> m_steps;
    std::vector<std::string> m_missing;
    std::vector<std::string> m_missing_text;
    std::vector<std::string> m_errors;
};
