#pragma once
// What the page is told when the game has ended.
#include "app/json.hpp"
#include "platform/process.hpp"

/// Whether the player's Stop ended the game.
enum class EndAsked { No, Yes };

/// The "game-exit" event: {"code": the exit code (-1 for a signal or an
/// unknown end), "signal": the signal's number or null, "signalName": its
/// POSIX name ("SIGSEGV") or null, "stopped": the player's Stop ended it}.
Json game_exit_event(const platform::ExitStatus& status, EndAsked asked);
