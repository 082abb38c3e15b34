// This machine's record of stage times: what it keeps, what it forgives, and
// the weights and limits learned from it.
#include "app/json.hpp"
#include "prepare/build_timer.hpp"
#include "prepare/build_times.hpp"
#include "prepare/learned_weights.hpp"
#include "prepare/tracker.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace testing_support;

namespace {

// A machine where translating takes three times as long as compiling: the
// reverse of the default table, which has compiling the longest step.
const StageSeconds kSlowTranslator = {
    {"toolkit", 20}, {"ppu", 600}, {"compile", 200}, {"finish", 1}};
// Another machine (or this one after an upgrade): compiling is quick now.
const StageSeconds kFastCompiler = {{"toolkit", 20}, {"ppu", 300}, {"compile", 30}, {"finish", 1}};

StageSeconds scaled(const StageSeconds& run, double factor) {
    StageSeconds out = run;
    for (auto& entry : out)
        entry.second *= factor;
    return out;
}

double share(const StageWeights& weights, const std::string& id) {
    return weight_in(weights, id);
}

double total(const StageWeights& weights) {
    return std::accumulate(weights.begin(), weights.end(), 0.0,
                           [](double sum, const auto& entry) { return sum + entry.second; });
}

// The fraction a tracker with these weights shows once toolkit and ppu are done.
double fraction_after_translation(const StageWeights& weights) {
    Tracker t(weights);
    for (const char* line : {"PLAN 1/4 toolkit run T", "PLAN 2/4 ppu run P",
                             "PLAN 3/4 compile run C", "PLAN 4/4 finish run F",
                             "STEP-SKIP toolkit 1/4 up to date", "STEP-SKIP ppu 2/4 up to date"})
        t.feed(line, 0);
    return t.fraction(0);
}

} // namespace

TEST(LearnedWeights, MoveToThisMachinesTimesAndStayBounded) {
    TempDir dir;
    const StageWeights defaults = default_stage_weights();
    EXPECT_EQ(learned_weights(read_build_times(dir.path())), defaults);

    // Five builds a little faster or slower than usual, one of them with a
    // compile that stalled ten times over: the median ignores it.
    for (double factor : {0.9, 1.0, 1.1, 0.95, 1.05}) {
        StageSeconds run = scaled(kSlowTranslator, factor);
        if (factor == 1.05)
            run[2].second = 5000;
        ASSERT_TRUE(record_build_times(dir.path(), run));
    }
    const StageWeights learned = learned_weights(read_build_times(dir.path()));
    EXPECT_NEAR(share(learned, "ppu") / share(learned, "compile"), 3.0, 1e-9);
    EXPECT_NEAR(share(learned, "toolkit") / share(learned, "compile"), 0.1, 1e-9);
    // The recorded stages keep the share the defaults give them together, so
    // stages never seen here (venv, jobs…) keep their default weight beside them.
    const double recorded_default = 3 + 30 + 50 + 0.1;
    EXPECT_NEAR(share(learned, "toolkit") + share(learned, "ppu") + share(learned, "compile") +
                    share(learned, "finish"),
                recorded_default, 1e-9);
    EXPECT_EQ(share(learned, "venv"), share(defaults, "venv"));
    EXPECT_EQ(share(learned, "jobs"), share(defaults, "jobs"));
    EXPECT_NEAR(total(learned), total(defaults), 1e-9);
    EXPECT_NEAR(fraction_after_translation(learned), 620.0 / 821.0, 1e-9);
    EXPECT_NEAR(fraction_after_translation(defaults), 33.0 / 83.1, 1e-9);

    // After five builds on the faster compiler the older ones are gone and the
    // weights follow the new times alone.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(record_build_times(dir.path(), kFastCompiler));
    const BuildTimes kept = read_build_times(dir.path());
    ASSERT_EQ(kept.runs.size(), kKeptBuilds);
    const StageWeights moved = learned_weights(kept);
    EXPECT_NEAR(share(moved, "ppu") / share(moved, "compile"), 10.0, 1e-9);
    EXPECT_NEAR(fraction_after_translation(moved), 320.0 / 351.0, 1e-9);
    for (const auto& [id, w] : moved) {
        EXPECT_TRUE(std::isfinite(w)) << id;
        EXPECT_GE(w, 0.01) << id;
        EXPECT_LE(w, total(defaults)) << id;
    }
}

TEST(LearnedWeights, EdgesOfTheRecord) {
    // Only instant stages: nothing to scale by, the defaults stand.
    EXPECT_EQ(learned_weights({{{{"ppu", 0}, {"compile", 0}}}}), default_stage_weights());
    // An instant stage beside a real one still counts for a little.
    const auto tiny = learned_weights({{{{"finish", 0}, {"compile", 100}}}});
    EXPECT_EQ(share(tiny, "finish"), 0.01);
    // A stage the default table doesn't know (weight 1) joins the table.
    const auto extra = learned_weights({{{{"lto", 100}, {"compile", 100}}}});
    EXPECT_NEAR(share(extra, "lto"), 25.5, 1e-9);
    EXPECT_EQ(extra.back().first, "lto");
    // An even count of runs takes the middle two: ppu 25 beside compile 100.
    const BuildTimes four{{{{"ppu", 10}, {"compile", 100}},
                           {{"ppu", 40}, {"compile", 100}},
                           {{"ppu", 20}, {"compile", 100}},
                           {{"ppu", 30}, {"compile", 100}}}};
    EXPECT_NEAR(share(learned_weights(four), "ppu"), 16.0, 1e-9);
    EXPECT_NEAR(share(learned_weights(four), "compile"), 64.0, 1e-9);
    EXPECT_EQ(longest_stage_times(four), (StageSeconds{{"ppu", 40}, {"compile", 100}}));
}

TEST(BuildTimes, AnUnreadableRecordCountsAsNoneAndTheNextSuccessReplacesIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not JSON", "{\"runs\": [{\"stages\": "},
        {"a list", "[1, 2]"},
        {"runs not a list", R"({"runs": "yesterday"})"},
        {"bytes", std::string("\xff\xfe\x00\x01", 4)},
        {"no plausible time", R"({"runs": [{"stages": {"ppu": -5, "compile": "long", "": 3,
                                   "jobs": 1e300, "spu": null}}]})"},
        {"larger than any record", std::string(2 << 20, ' ')},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        write_text(build_times_path(dir.path()), text);
        EXPECT_TRUE(read_build_times(dir.path()).runs.empty());
        EXPECT_EQ(learned_weights(read_build_times(dir.path())), default_stage_weights());
        ASSERT_TRUE(record_build_times(dir.path(), {{"ppu", 100}}));
        const auto json = parse_json(read_text(build_times_path(dir.path())), JsonKind::Settings);
        ASSERT_TRUE(json) << json.error();
        EXPECT_EQ((*json)["runs"], Json::parse(R"([{"stages": {"ppu": 100}}])"));
    }
}

TEST(BuildTimes, KeepsWhatMakesSenseOfAPartlyDamagedRecord) {
    TempDir dir;
    write_text(build_times_path(dir.path()), R"({"runs": [
        {"stages": {"ppu": 12, "compile": "x"}}, 7, {"stages": []}, {},
        {"stages": {"a": 1}}, {"stages": {"b": 2}}, {"stages": {"c": 3}}, {"stages": {"d": 4}},
        {"stages": {"jobs": 3, "spu": 604801}, "at": "unknown members are fine"}
    ], "version": 9})");
    const BuildTimes times = read_build_times(dir.path());
    // Six runs have a time; the newest five stay.
    ASSERT_EQ(times.runs.size(), kKeptBuilds);
    EXPECT_EQ(times.runs.front(), (StageSeconds{{"a", 1}}));
    EXPECT_EQ(times.runs.back(), (StageSeconds{{"jobs", 3}}));
    // A run without a time leaves the record as it was.
    const std::string before = read_text(build_times_path(dir.path()));
    ASSERT_TRUE(record_build_times(dir.path(), {{"ppu", -1}, {"", 4}}));
    EXPECT_EQ(read_text(build_times_path(dir.path())), before);
}

TEST(BuildTimer, RecordsOnlyARealRunThatEndedWell) {
    struct Case {
        const char* name;
        BuildRun run;
        int code;
        bool exit_heard_first;
        bool recorded;
    };
    const std::vector<Case> cases = {
        {"built", BuildRun::Real, 0, false, true},
        {"built, exit heard before the last line", BuildRun::Real, 0, true, true},
        {"dry run", BuildRun::Dry, 0, false, false},
        {"failed stage", BuildRun::Real, 1, false, false},
        {"missing prerequisites", BuildRun::Real, 2, true, false},
        {"cancelled", BuildRun::Real, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        double now = 0;
        BuildTimer timer(dir.path(), c.run, [&now] { return now; });
        auto at = [&](double seconds, const char* line) {
            now = seconds;
            timer.line(line);
        };
        at(0, "PLAN 1/3 toolkit run Getting the toolkit");
        at(0, "PLAN 2/3 ppu done Translating");
        at(0, "PLAN 3/3 compile run Compiling");
        at(5, "PROGRESS toolkit 1/3");
        at(35, "STEP-DONE toolkit");
        at(35, "STEP-SKIP ppu 2/3 up to date");
        at(40, "\x1b[1mPROGRESS compile 3/3\x1b[0m");
        at(100, "PROGRESS compile 3/3 12 of 48 units");
        at(160, "STEP-DONE compile");
        if (c.exit_heard_first)
            timer.exited(c.code);
        else
            timer.output_ended();
        EXPECT_FALSE(fs::exists(build_times_path(dir.path()))) << "recorded before the end";
        if (c.exit_heard_first)
            timer.output_ended();
        else
            timer.exited(c.code);
        if (!c.recorded) {
            EXPECT_FALSE(fs::exists(build_times_path(dir.path())));
            continue;
        }
        const BuildTimes times = read_build_times(dir.path());
        ASSERT_EQ(times.runs.size(), 1u);
        EXPECT_EQ(times.runs[0], (StageSeconds{{"toolkit", 30}, {"compile", 120}}));
    }
}
