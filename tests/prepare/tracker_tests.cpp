/*
 * Exercises the prepare step's progress handling. strip_esc removes terminal escape sequences.
 * Tracker turns protocol lines, each fed with a time in seconds, into weighted steps and an
 * overall fraction that is read at a later time. Reporter turns a stage text and a fraction into
 * progress lines. classify maps an exit code, missing items and output lines to a PrepareFailure,
 * and exit_code gives that failure's process code.
 */
#include "prepare/headless.hpp"
#include "prepare/tracker.hpp"

#include <gtest/gtest.h>

TEST(StripEsc, ControlSequencesGoTheRestStays) {
    // A lone ESC before another character, or at the very end, stays. An ESC [ sequence cut off
    // before its final letter takes the rest of the line with it, so "cut \x1b[12;3" becomes "cut
    // ".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[1;32mok\x1b[0m done", "ok done"},
        {"a\x1b"
         "b",
         "a\x1b"
         "b"},
        {"end\x1b", "end\x1b"},
        {"cut \x1b[12;3", "cut "},
        {"\x1b[K", ""},
        {"plain", "plain"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(strip_esc(in), out);
}

TEST(Tracker, FractionExamples) {
    Tracker t;
    t.feed("PLAN 1 ppu run Translating", 0);
    t.feed("PLAN 2 compile run Compiling", 0);
    // ppu's running clock starts at this line's time 10, so fraction(130) sees 120 s of running.
    // With ppu weighing 30, the remaining weight of compile is 50, for a total of 80.
    t.feed("PROGRESS ppu 1", 10);
    // ppu (30) running for 120 s with no sub-progress reaches half its weight.
    EXPECT_DOUBLE_EQ(t.fraction(130), 15.0 / 80.0);
    t.feed("SUBPROGRESS ppu 3/4", 20);
    // A sub-progress count replaces the time estimate: 3 of 4 gives 30 × 0.75 = 22.5 of 80 at the
    // same time 130.
    EXPECT_DOUBLE_EQ(t.fraction(130), 30 * 0.75 / 80.0);
    // Without news a running stage stops at 90 %.
    t.feed("SUBPROGRESS ppu 0/4", 20);
    EXPECT_DOUBLE_EQ(t.fraction(1e9), 30 * 0.9 / 80.0);
    t.feed("STEP-DONE ppu", 200);
    t.feed("\x1b[1mPROGRESS compile 2\x1b[0m", 200);
    EXPECT_EQ(t.current()->id, "compile");
    t.feed("ERROR compile cc failed hard", 300);
    // After the ERROR, compile adds nothing at time 300, which leaves the finished ppu alone at 30
    // of 80. The failed stage stays current, and the error keeps only the text after the step id.
    EXPECT_DOUBLE_EQ(t.fraction(300), 30.0 / 80.0);
    EXPECT_EQ(t.current()->id, "compile");
    EXPECT_EQ(t.errors(), std::vector<std::string>{"cc failed hard"});
}

TEST(Tracker, ProtocolRulesAndWhatTheyIgnore) {
    Tracker t;
    t.feed("PLAN x toolkit skip Getting", 0); // not "run": complete from the start
    t.feed("PLAN x toolkit run again", 0);    // a repeated plan is ignored
    t.feed("PLAN x game run", 0);
    t.feed("PLAN x", 0);
    // A PLAN with too few fields, or with an empty id from the doubled space, adds no step, so
    // only toolkit and game remain.
    t.feed("PLAN x  run", 0);
    ASSERT_EQ(t.steps().size(), 2u);
    EXPECT_EQ(t.steps()[0].state, Tracker::State::Done);
    EXPECT_DOUBLE_EQ(t.fraction(0), 3.0 / 5.0);
    t.feed("PROGRESS toolkit 1", 5); // done stays done
    EXPECT_EQ(t.steps()[0].state, Tracker::State::Done);
    t.feed("SUBPROGRESS game 5/0", 1);
    t.feed("SUBPROGRESS game a/2", 1);
    // A zero total, a non-number and a missing slash are each ignored, so sub stays 0.
    t.feed("SUBPROGRESS game 1", 1);
    EXPECT_EQ(t.steps()[1].sub, 0);
    t.feed("SUBPROGRESS game 9/3", 1);
    EXPECT_EQ(t.steps()[1].sub, 1); // clamped, even while only planned
    t.feed("STEP-SKIP game - up to date", 2);
    EXPECT_DOUBLE_EQ(t.fraction(2), 1.0);
    // The text after the name keeps its leading space. A fail without a name and an ok check are
    // not listed as missing.
    t.feed("CHECK fail cmake  CMake 3.20 or newer", 3);
    t.feed("CHECK fail  nameless", 3);
    t.feed("CHECK ok git fine", 3);
    t.feed("ERROR nosuchstep oops", 3);
    t.feed("DONE all good", 3);
    t.feed("random log text", 3);
    EXPECT_EQ(t.missing(), std::vector<std::string>{"cmake"});
    EXPECT_EQ(t.missing_text(), std::vector<std::string>{" CMake 3.20 or newer"});
    EXPECT_EQ(t.errors(), std::vector<std::string>{"oops"});
    EXPECT_EQ(weight("mystery"), 1.0);
    EXPECT_EQ(stage_text("mystery"), "Checking what the build needs");
    EXPECT_EQ(stage_text("compile"), "Compiling the game (the longest step)");
    Tracker empty;
    EXPECT_EQ(empty.fraction(100), 0.0);
}

TEST(Reporter, NeverBackwardsAndOnlyMeaningfulLines) {
    Reporter r;
    std::vector<std::string> lines;
    auto put = [&](std::string_view text, double x) {
        if (auto line = r.update(text, x))
            lines.push_back(*line);
    };
    put("Checking  your\tcopy", 0);
    // Runs of spaces and tabs collapse to one space. Under the same text, a rise of 0.004 prints
    // nothing, while 0.005 does.
    put("Checking  your\tcopy", 0.004);
    put("Checking  your\tcopy", 0.005);
    put("Compiling", 0.25);
    put("Compiling", 0.1); // lower: raised to 0.25, same text, no new line
    put("Compiling", 0.999);
    // Reaching 1.0 prints even though it is only 0.001 above the last line.
    put("Compiling", 1.0);
    // 7 is capped at 1.000, which is the line already printed, so nothing new comes.
    put("Compiling", 7);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "progress 0.000 Checking your copy", "progress 0.005 Checking your copy",
                         "progress 0.250 Compiling", "progress 0.999 Compiling",
                         "progress 1.000 Compiling"}));
    EXPECT_EQ(r.fraction(), 1.0);
}

TEST(Headless, ClassifyExitsAndOutput) {
    using F = PrepareFailure;
    struct Case {
        int code;
        std::vector<std::string> missing;
        std::vector<std::string> lines;
        F kind;
    };
    // cmake and game missing together read as the wrong copy. Otherwise, under code 2, disk alone
    // is a build failure, cmake alone a prerequisite problem and toolkit a launcher problem. A
    // network failure in the output gives Download even with cmake missing, and an unmatched case
    // such as -1 is a build failure.
    const std::vector<Case> cases = {
        {2, {}, {}, F::BuildFailed},
        {2, {"cmake", "game"}, {}, F::WrongCopy},
        {2, {"disk"}, {}, F::BuildFailed},
        {2, {"cmake"}, {}, F::Prerequisites},
        {2, {"toolkit"}, {}, F::LauncherProblem},
        {3, {"out"}, {}, F::LauncherProblem},
        {1, {"cmake"}, {"fatal: Could Not Resolve Host: github.com"}, F::Download},
        {1, {}, {"LOG requests.exceptions.ConnectionError: boom"}, F::Download},
        {1, {}, {"error: no space left"}, F::BuildFailed},
        {-1, {}, {}, F::BuildFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify(c.code, c.missing, c.lines), c.kind) << c.code;
    EXPECT_EQ(exit_code(F::WrongCopy), 40);
    EXPECT_EQ(exit_code(F::LauncherProblem), 46);
}
