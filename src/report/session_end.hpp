#pragma once
// The findings of an analysis that are about the session's end rather than
// its log: how the game ended, and the crash report. The script quotes the
// event it read as the finding's example ("exit signal=11"); from that the
// finding gets a kind and a number the page words in its own language, and a
// session the player ended with Stop loses the crash the script saw in it.
#include "report/triage.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace report {

/// The POSIX name ("SIGSEGV") of the signal an "exit" event's detail names
/// ("signal=11"); nothing for other details or a signal without a name.
std::optional<std::string> exit_signal_name(std::string_view detail);

/// Gives the finding its kind and number when `example` quotes an "exit" or
/// "crash-report" event; other findings are left as they are.
void mark_end_finding(Issue& issue, std::string_view example);

/// Whether the player's Stop ended the session.
enum class StoppedByPlayer { No, Yes };

/// After a Stop the game's end by a signal or an exit code is no error: such
/// a finding becomes "stopped" (severity "info") and leaves the counts of
/// errors, warnings and categories.
void settle_session_end(Triage& triage, StoppedByPlayer stopped);

} // namespace report
