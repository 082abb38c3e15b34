// What the page hears when the game has ended.
#include "session/game_exit.hpp"

#include <gtest/gtest.h>

#include <csignal>

using Kind = platform::ExitStatus::Kind;

TEST(GameExit, SaysHowTheGameEndedBesideItsCode) {
    const struct {
        platform::ExitStatus status;
        EndAsked asked;
        Json want;
    } cases[] = {
        {{Kind::Exited, 0},
         EndAsked::No,
         {{"code", 0}, {"signal", nullptr}, {"signalName", nullptr}, {"stopped", false}}},
        {{Kind::Exited, 3},
         EndAsked::No,
         {{"code", 3}, {"signal", nullptr}, {"signalName", nullptr}, {"stopped", false}}},
        {{Kind::Signaled, SIGSEGV},
         EndAsked::No,
         {{"code", -1}, {"signal", SIGSEGV}, {"signalName", "SIGSEGV"}, {"stopped", false}}},
        // Bus error's number differs between hosts; its name doesn't.
        {{Kind::Signaled, SIGBUS},
         EndAsked::No,
         {{"code", -1}, {"signal", SIGBUS}, {"signalName", "SIGBUS"}, {"stopped", false}}},
        {{Kind::Signaled, SIGTERM},
         EndAsked::Yes,
         {{"code", -1}, {"signal", SIGTERM}, {"signalName", "SIGTERM"}, {"stopped", true}}},
        // A signal without a common name keeps its number only.
        {{Kind::Signaled, 0},
         EndAsked::No,
         {{"code", -1}, {"signal", 0}, {"signalName", nullptr}, {"stopped", false}}},
        // A failed wait knows nothing of the end.
        {{Kind::Unknown, 0},
         EndAsked::No,
         {{"code", -1}, {"signal", nullptr}, {"signalName", nullptr}, {"stopped", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(game_exit_event(c.status, c.asked), c.want) << c.want.dump();
}
