#pragma once
// Kill points for crash tests: linked into a child program, they end it by
// SIGKILL just before one chosen change to the file system.

/// How many changes may happen before the process kills itself; -1 never.
extern long g_kill_points_left;
