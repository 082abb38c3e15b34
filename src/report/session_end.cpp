/*
 * Reads the end of a game session from the findings of a log analysis. `mark_end_finding` parses
 * the finding's quoted example into a kind and a number, and `exit_signal_name` turns a "signal=N"
 * detail into the signal's name. `settle_session_end` runs afterwards on a whole Triage: when the
 * player pressed Stop, it rewrites every exit finding and takes its count back out of the totals
 * and the category list.
 */
#include "report/session_end.hpp"

#include "platform/process.hpp"
#include "report/report.hpp"

#include <algorithm>

namespace report {
namespace {

// The number after `prefix` in the example, when the example is exactly that.
std::optional<uint64_t> number_after(std::string_view example, std::string_view prefix) {
    if (!example.starts_with(prefix))
        return std::nullopt;
    // Whatever follows the prefix must parse as a whole decimal number, or the example yields
    // nothing.
    return decimal_u64(example.substr(prefix.size()));
}

void subtract(uint64_t& total, uint64_t count) {
    // Counts come from the script, so a finding larger than the total clamps the total to zero
    // instead of wrapping below it.
    total = count > total ? 0 : total - count;
}

// The category's count drops by the finding's count, and at zero the category leaves the list.
void take_from_category(Triage& triage, const std::string& category, uint64_t count) {
    auto& pairs = triage.categories;
    const auto it = std::ranges::find(pairs, category, [](const auto& pair) { return pair.first; });
    if (it == pairs.end())
        return;
    subtract(it->second, count);
    if (it->second == 0)
        pairs.erase(it);
    // Re-sorted because the count changed: highest count first, ties by name, the order
    // `Triage::categories` keeps.
    std::ranges::sort(pairs, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
}

bool is_exit(const Issue& issue) {
    return issue.kind == "exit-signal" || issue.kind == "exit-code";
}

} // namespace

std::optional<std::string> exit_signal_name(std::string_view detail) {
    const auto signal = number_after(detail, "signal=");
    // The bound keeps the cast to int in range; a larger number reads as no signal.
    if (!signal || *signal > 1024)
        return std::nullopt;
    const auto name = platform::signal_name(static_cast<int>(*signal));
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

void mark_end_finding(Issue& issue, std::string_view example) {
    if (auto signal = number_after(example, "exit signal=")) {
        issue.kind = "exit-signal";
        issue.value = *signal;
        // Drops "exit " so the detail passed on reads "signal=11", the form `exit_signal_name`
        // expects.
        issue.signalName = exit_signal_name(example.substr(5));
    } else if (auto code = number_after(example, "exit code=")) {
        issue.kind = "exit-code";
        issue.value = *code;
    } else if (example.starts_with("crash-report ")) {
        issue.kind = "crash-report";
    }
}

void settle_session_end(Triage& triage, StoppedByPlayer stopped) {
    if (stopped == StoppedByPlayer::No)
        return;
    for (Issue& issue : triage.top) {
        if (!is_exit(issue))
            continue;
        // A finding of any other severity keeps both totals as they are; only its category count
        // changes. For example, 3 errors less an "error" finding with count 1 leaves 2.
        if (issue.severity == "error")
            subtract(triage.errors, issue.count);
        else if (issue.severity == "warn")
            subtract(triage.warnings, issue.count);
        // `signalName` and `value` stay, so the page can still name the signal of a "stopped"
        // finding.
        take_from_category(triage, issue.category, issue.count);
        issue.kind = "stopped";
        issue.severity = "info";
    }
}

} // namespace report
