#pragma once
// Crash points for the crash tests' child programs.

/// Kills the process with SIGKILL just before its `steps`+1-th change to the
/// file system (0: before the first); -1 never.
void crash_after(long steps);
