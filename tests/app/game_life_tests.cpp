#include "app/game_life.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

TEST(GameLife, walks_its_phases_and_refuses_what_does_not_fit) {
    GameLife life;
    EXPECT_FALSE(life.begin_stop()); // nothing to stop
    ASSERT_TRUE(life.begin_start());
    EXPECT_EQ(life.view().phase, GamePhase::Starting);
    EXPECT_FALSE(life.begin_start()); // a second Play while the first starts
    EXPECT_FALSE(life.hold_idle());   // saves are not changed while it starts

    EXPECT_FALSE(life.started(42, "/logs/game.log", fs::path("/reports/r1")));
    GameView running = life.view();
    EXPECT_EQ(running.phase, GamePhase::Running);
    EXPECT_EQ(running.pid, 42);
    EXPECT_TRUE(life.report_live("/reports/r1"));

    const auto stop = life.begin_stop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->pid, 42);
    EXPECT_EQ(stop->report, fs::path("/reports/r1"));
    EXPECT_EQ(life.view().phase, GamePhase::Stopping);

    EXPECT_TRUE(life.ended()); // the end was asked for
    const GameView after = life.view();
    EXPECT_EQ(after.phase, GamePhase::Idle);
    EXPECT_EQ(after.pid, std::nullopt);
    EXPECT_EQ(after.log, fs::path("/logs/game.log")); // the log stays readable
    EXPECT_FALSE(life.report_live("/reports/r1"));
    EXPECT_FALSE(life.with_live_report([](const fs::path&) { FAIL(); }));

    // A start that fails leaves nothing running.
    ASSERT_TRUE(life.begin_start());
    life.start_failed();
    EXPECT_EQ(life.view().phase, GamePhase::Idle);
    EXPECT_TRUE(life.hold_idle());
}

TEST(GameLife, a_stop_asked_while_starting_is_carried_out_once_started) {
    GameLife life;
    ASSERT_TRUE(life.begin_start());
    EXPECT_FALSE(life.begin_stop()); // no process yet: the request is kept
    EXPECT_TRUE(life.started(7, "/log", std::nullopt));
    EXPECT_EQ(life.view().phase, GamePhase::Stopping);
    EXPECT_TRUE(life.ended());
    // The request does not outlive that start.
    ASSERT_TRUE(life.begin_start());
    EXPECT_FALSE(life.started(8, "/log", std::nullopt));
    EXPECT_EQ(life.view().phase, GamePhase::Running);
    EXPECT_FALSE(life.ended()); // the game ended by itself
}

TEST(GameLife, a_start_waits_for_the_work_that_holds_the_game_idle) {
    GameLife life;
    std::atomic<bool> started{false};
    std::thread play;
    {
        auto hold = life.hold_idle();
        ASSERT_TRUE(hold);
        play = std::thread([&] { started = life.begin_start(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(started);
        EXPECT_EQ(life.view().phase, GamePhase::Idle);
    }
    play.join();
    EXPECT_TRUE(started);
    EXPECT_EQ(life.view().phase, GamePhase::Starting);
}
