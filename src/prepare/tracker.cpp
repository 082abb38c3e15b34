/*
 * Follows the build script's keyword lines to drive a weighted progress bar. feed parses each line
 * into planned steps, their states, sub-progress, errors and failed checks. fraction weighs those
 * steps with m_weights, current picks the step to show, and durations reports how long finished
 * steps took. A step's PLAN line must come before its other lines, since every other keyword looks
 * the step up and ignores unknown ids.
 */
#include "prepare/tracker.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

struct Stage {
    std::string_view id;
    std::string_view label;
    double weight;
};

// Weights are relative shares that sum to 95.3, so compile alone is about half the bar.
constexpr std::array<Stage, 11> kStages{{
    {"toolkit", "Getting the ps3recomp toolkit", 3},
    {"venv", "Setting up Python for the translators", 3},
    {"game", "Copying your game folder", 2},
    {"pup", "Taking the firmware out of PS3UPDAT.PUP", 1},
    {"port", "Copying the port's sources", 0.2},
    {"firmware", "Translating the PS3 firmware", 2},
    {"ppu", "Translating the game's code", 30},
    {"spu", "Translating the SPU programs", 1},
    {"jobs", "Translating the SPU job modules", 3},
    {"compile", "Compiling the game (the longest step)", 50},
    {"finish", "Finishing the install", 0.1},
}};

constexpr std::string_view kCheckingLabel = "Checking what the build needs";

// A linear lookup that returns nullptr for an unknown id.
const Stage* stage(std::string_view id) {
    for (const auto& s : kStages) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

// Splits at single spaces: consecutive spaces give empty words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const size_t space = line.find(' ');
        // At least one word is always pushed, so w[0] exists even for an empty line.
        out.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            return out;
        line.remove_prefix(space + 1);
    }
}

// Joins the words from index first onward with single spaces. The result is empty when first is
// past the end.
std::string join_from(const std::vector<std::string_view>& w, size_t first) {
    std::string out;
    for (size_t i = first; i < w.size(); ++i)
        out += (i > first ? " " : "") + std::string(w[i]);
    return out;
}

std::optional<double> decimal(std::string_view text) {
    return parse_decimal(text);
}

} // namespace

std::string strip_esc(std::string_view line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        // Only ESC followed by '[' starts a sequence; a lone ESC is kept.
        if (line[i] != '\x1b' || i + 1 >= line.size() || line[i + 1] != '[') {
            out += line[i];
            continue;
        }
        size_t j = i + 2;
        // Skips ahead to the first letter, which ends the sequence: "\x1b[1mDone" gives "Done". If
        // no letter follows, the rest of the line is dropped.
        while (j < line.size() &&
               !((line[j] >= 'A' && line[j] <= 'Z') || (line[j] >= 'a' && line[j] <= 'z')))
            ++j;
        i = j; // past the letter, or the end of the line
    }
    return out;
}

double weight(std::string_view id) {
    const Stage* s = stage(id);
    // A stage missing from kStages weighs 1.0, the same default weight_in uses.
    return s ? s->weight : 1.0;
}

double weight_in(const StageWeights& weights, std::string_view id) {
    for (const auto& [each, w] : weights) {
        if (each == id)
            return w;
    }
    return 1.0;
}

StageWeights default_stage_weights() {
    StageWeights out;
    for (const auto& s : kStages)
        out.emplace_back(s.id, s.weight);
    return out;
}

std::vector<std::pair<std::string_view, double>> stage_weights() {
    std::vector<std::pair<std::string_view, double>> out;
    for (const auto& s : kStages)
        out.emplace_back(s.id, s.weight);
    return out;
}

std::string stage_text(std::optional<std::string_view> id) {
    const Stage* s = id ? stage(*id) : nullptr;
    // No id, or an unknown one, shows the checking label.
    return std::string(s ? s->label : kCheckingLabel);
}

Tracker::Step* Tracker::find(std::string_view id) {
    for (auto& step : m_steps) {
        if (step.id == id)
            return &step;
    }
    return nullptr;
}

void Tracker::feed(std::string_view raw, double elapsed) {
    const std::string line = strip_esc(raw);
    const auto w = words(line);
    const std::string_view keyword = w[0];
    const size_t args = w.size() - 1;
    auto arg = [&](size_t i) { return i < args ? w[i + 1] : std::string_view(); };
    if (keyword == "PLAN") {
        // "PLAN ppu run" adds a Planned step, and any other second word adds the step already
        // Done. A repeated id, an empty id, or fewer than two arguments is ignored.
        if (args < 2 || arg(1).empty() || find(arg(1)))
            return;
        m_steps.push_back(
            {std::string(arg(1)), elapsed, 0, arg(2) == "run" ? State::Planned : State::Done, {}});
    } else if (keyword == "PROGRESS") {
        Step* step = find(arg(0));
        // Only the first PROGRESS line starts the clock; later ones do not reset started.
        if (step && step->state == State::Planned) {
            step->state = State::Running;
            step->started = elapsed;
        }
    } else if (keyword == "SUBPROGRESS") {
        Step* step = find(arg(0));
        const std::string_view amount = arg(1);
        const size_t slash = amount.find('/');
        if (!step || slash == std::string_view::npos)
            return;
        const auto done = decimal(amount.substr(0, slash));
        const auto total = decimal(amount.substr(slash + 1));
        // "SUBPROGRESS ppu 3/12" sets sub to 0.25. A zero or unreadable total leaves sub
        // unchanged.
        if (done && total && *total > 0)
            step->sub = std::clamp(*done / *total, 0.0, 1.0);
    } else if (keyword == "STEP-DONE" || keyword == "STEP-SKIP") {
        if (Step* step = find(arg(0))) {
            // Only a step seen running to its end says how long it takes.
            if (keyword == "STEP-DONE" && step->state == State::Running)
                step->took = std::max(elapsed - step->started, 0.0);
            step->state = State::Done;
            step->sub = 1;
        }
    } else if (keyword == "ERROR") {
        if (Step* step = find(arg(0)))
            step->state = State::Failed;
        // The message, made of the words from index 2 on, is recorded even when the step is
        // unknown.
        m_errors.push_back(join_from(w, 2));
    } else if (keyword == "CHECK") {
        // m_missing and m_missing_text grow together, one entry per failed check, with the text
        // taken from word 3 on.
        if (arg(0) == "fail" && !arg(1).empty()) {
            m_missing.emplace_back(arg(1));
            m_missing_text.push_back(join_from(w, 3));
        }
    }
}

double Tracker::fraction(double elapsed) const {
    double total = 0, sum = 0;
    for (const auto& step : m_steps) {
        const double w = weight_in(m_weights, step.id);
        total += w;
        if (step.state == State::Done) {
            sum += w;
        } else if (step.state == State::Running) {
            const double g = std::max(elapsed - step.started, 0.0);
            // A running step grows as g/(g+120), capped at 0.9 unless sub says more. Planned and
            // failed steps count only in the total. Example: ppu (30) running for 120 s with no
            // sub adds 15, and with compile (50) still planned the bar reads 15/80 = 0.1875.
            sum += w * std::max(step.sub, std::min(g / (g + 120), 0.9));
        }
    }
    if (m_steps.empty() || total <= 0)
        return 0;
    return sum / total;
}

const Tracker::Step* Tracker::current() const {
    for (const auto& step : m_steps) {
        // Returns the first running or failed step, in plan order.
        if (step.state == State::Running || step.state == State::Failed)
            return &step;
    }
    return nullptr;
}

StageSeconds Tracker::durations() const {
    StageSeconds out;
    for (const auto& step : m_steps) {
        // Only steps that received STEP-DONE while running have a time to report.
        if (step.took)
            out.emplace_back(step.id, *step.took);
    }
    return out;
}
