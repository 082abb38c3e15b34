/*
 * Tests decide_mode, which picks the launcher's mode and optional game path from the command line
 * and one environment value. It also tests record_start_request, which sets the play_request and
 * exit_with_game flags in AppState from the arguments and the play_allowed option. Both skip the
 * first argument as the program name.
 */
#include "app/app_state.hpp"
#include "lib/launcher.hpp"
#include "lib/mode.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::vector<std::string> args; // without the program name
    // The environment value passed to decide_mode; nullopt stands for an unset variable.
    std::optional<std::string> env;
    ModeKind kind;
    std::optional<std::string> game;
};

} // namespace

TEST(Mode, DecidedFromArgumentsAndEnvironment) {
    // Reading the table: --prepare outranks --play, and --status counts only beside --prepare.
    // --play needs the value "1" after trimming (" 1\n" passes, "0" and "11" do not), flags are
    // case-sensitive, and "--play=1" is not --play. --game takes "=value" or the next argument,
    // even one that looks like a flag. An empty value means no game, and the first --game wins
    // even when it is empty.
    const std::vector<Case> cases = {
        {{}, std::nullopt, ModeKind::Window, std::nullopt},
        {{"--prepare"}, std::nullopt, ModeKind::Prepare, std::nullopt},
        {{"--prepare", "--status"}, std::nullopt, ModeKind::Status, std::nullopt},
        {{"--prepare", "--game", "/g"}, std::nullopt, ModeKind::Prepare, "/g"},
        {{"--play", "--prepare"}, "1", ModeKind::Prepare, std::nullopt},
        {{"--play"}, "1", ModeKind::Play, std::nullopt},
        {{"--play"}, " 1\n", ModeKind::Play, std::nullopt},
        {{"--play"}, std::nullopt, ModeKind::Window, std::nullopt},
        {{"--play"}, "0", ModeKind::Window, std::nullopt},
        {{"--play"}, "11", ModeKind::Window, std::nullopt},
        {{"--Play"}, "1", ModeKind::Window, std::nullopt},
        {{"--play=1"}, "1", ModeKind::Window, std::nullopt},
        {{"--game=/a b"}, std::nullopt, ModeKind::Window, "/a b"},
        {{"--game="}, std::nullopt, ModeKind::Window, std::nullopt},
        {{"--game"}, std::nullopt, ModeKind::Window, std::nullopt},
        {{"--game", ""}, std::nullopt, ModeKind::Window, std::nullopt},
        {{"--game", "--play"}, "1", ModeKind::Play, "--play"},
        {{"--game=", "--game", "/later"}, std::nullopt, ModeKind::Window, std::nullopt},
        {{"--game", "/first", "--game=/second"}, std::nullopt, ModeKind::Window, "/first"},
    };
    for (const auto& c : cases) {
        // The program name is put first, so each case's arguments are what follows it in argv.
        std::vector<std::string> args{"vesperun1-launcher"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Mode mode = decide_mode(args, c.env);
        EXPECT_EQ(mode.kind, c.kind) << ::testing::PrintToString(c.args);
        EXPECT_EQ(mode.game, c.game) << ::testing::PrintToString(c.args);
    }
}

TEST(Mode, TheProgramNameNeverCounts) {
    const std::vector<std::string> args{"--prepare"};
    // With a single element, "--prepare" is the program name and is ignored, so the mode stays
    // Window even though the environment value is "1".
    EXPECT_EQ(decide_mode(args, "1").kind, ModeKind::Window);
    const std::vector<std::string> play{"--play"};
    EXPECT_EQ(decide_mode(play, "1").kind, ModeKind::Window);
}

TEST(SetupStep, PlayRequestAndExitWithGame) {
    struct SetupCase {
        std::vector<std::string> args;
        bool allowed, play_request, exit_with_game;
    };
    const std::vector<SetupCase> cases = {
        {{"x", "--play"}, true, true, false},
        {{"x", "--play", "--exit-with-game"}, true, true, true},
        {{"x", "--play", "--exit-with-game"}, false, false, true},
        {{"x", "--exit-with-game"}, true, false, false},
        {{"--play", "x"}, true, false, false},
    };
    for (const auto& c : cases) {
        AppState state;
        // play_request needs --play after the program name and play_allowed. exit_with_game needs
        // --play and --exit-with-game but not play_allowed. In the last case "--play" is the
        // program name, so both flags stay false.
        record_start_request(state, c.args, {.play_allowed = c.allowed});
        EXPECT_EQ(state.play_request.get(), c.play_request);
        EXPECT_EQ(state.exit_with_game.get(), c.exit_with_game);
    }
}
