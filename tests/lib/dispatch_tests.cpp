/*
 * Tests the Dispatcher and the answer text it produces. Each Fixture::call builds a fresh
 * Dispatcher over a shared table and real thread pools, then blocks on a promise until the reply
 * callback fires. The tests cover exact-name lookup, argument decoding with its error texts,
 * Ordered commands never overlapping while Worker commands do, and a thrown exception still
 * producing one reply. They also cover the naming rules of the real table, and how answer_text
 * wraps values and errors, replaces bad UTF-8 and refuses answers over kMaxAnswerBytes.
 */
#include "app/thread_pool.hpp"
#include "lib/dispatch.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// A dispatcher over a table of test commands, with real pools.
struct Fixture {
    // The four worker threads are what let several worker_cmd calls be inside their handler
    // together in the overlap test.
    ThreadPool main{1}, workers{4}, blocking{4};
    AppPtr app = testing_support::null_app();
    CommandTable table;

    Result<Json> call(const std::string& name, Json args) {
        // The dispatcher is local to this call; answer.get() below keeps it alive until its first
        // reply arrives.
        Dispatcher dispatcher(table, app, main, workers, blocking);
        std::promise<Result<Json>> done;
        auto answer = done.get_future();
        // Every reply is counted, but only the first sets the promise, since a second set_value
        // would throw std::future_error; the count is then checked to be exactly one.
        std::atomic<int> replies{0};
        dispatcher.call(name, std::move(args), [&](Result<Json> r) {
            if (++replies == 1)
                done.set_value(std::move(r));
        });
        auto result = answer.get();
        EXPECT_EQ(replies, 1);
        return result;
    }
};

} // namespace

TEST(Dispatch, ExactNamesOnlyAndNothingRunsForUnknownOnes) {
    Fixture f;
    int runs = 0;
    // The handler counts its runs, so the test can prove that unknown names never reach it.
    f.table.add({"take_thing", Runs::Ordered, [&](AppHandle&, const Args&) -> Result<Json> {
                     ++runs;
                     return 1;
                 }});
    EXPECT_EQ(f.call("take_thing", Json::object()), Json(1));
    // A change of case, a trailing space, a prefix and the empty name all miss; the error echoes
    // the name as given, so "" yields "unknown command: ".
    for (const std::string name : {"Take_thing", "take_thing ", "take", ""}) {
        auto r = f.call(name, Json::object());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "unknown command: " + name);
    }
    EXPECT_EQ(runs, 1);
}

TEST(Dispatch, ArgumentsDecodedByNameWithTheBridgesMessages) {
    Fixture f;
    f.table.add({"restore", Runs::Worker, [](AppHandle&, const Args& args) -> Result<Json> {
                     const auto id = TRY(args.text("id"));
                     // optional_text gives an empty optional both when "slot" is absent and when
                     // it is null, as the first two calls show, and the slot is then echoed back
                     // as JSON null.
                     const auto slot = TRY(args.optional_text("slot"));
                     return Json{{"id", id}, {"slot", slot ? Json(*slot) : Json()}};
                 }});
    EXPECT_EQ(f.call("restore", {{"id", "a"}}), (Json{{"id", "a"}, {"slot", nullptr}}));
    EXPECT_EQ(f.call("restore", {{"id", "a"}, {"slot", nullptr}}),
              (Json{{"id", "a"}, {"slot", nullptr}}));
    EXPECT_EQ(f.call("restore", {{"id", "a"}, {"slot", "s"}}), (Json{{"id", "a"}, {"slot", "s"}}));
    EXPECT_EQ(f.call("restore", Json::object()).error(),
              "invalid argument \"id\" for command restore: missing");
    // Null arguments are read like an empty object: the error is about "id" being missing, not
    // about the arguments as a whole.
    EXPECT_EQ(f.call("restore", nullptr).error(),
              "invalid argument \"id\" for command restore: missing");
    // A value that is present but of the wrong type reports "expected text" rather than "missing";
    // for the optional "slot", false is refused the same way.
    EXPECT_EQ(f.call("restore", {{"id", 3}}).error(),
              "invalid argument \"id\" for command restore: expected text");
    EXPECT_EQ(f.call("restore", {{"id", "a"}, {"slot", false}}).error(),
              "invalid argument \"slot\" for command restore: expected text");
}

TEST(Dispatch, MainCommandsNeverOverlapAndWorkersDo) {
    Fixture f;
    // inside counts the handlers running at this moment, and most keeps the highest count seen.
    std::atomic<int> inside{0}, most{0};
    auto measure = [&](AppHandle&, const Args&) -> Result<Json> {
        const int now = ++inside;
        most = std::max(most.load(), now);
        // The 20 ms sleep widens each call, so overlapping Ordered calls would push most above 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --inside;
        return nullptr;
    };
    // A worker command stays until a second one has come in beside it, which
    // only happens when workers run side by side.
    auto meet = [&](AppHandle&, const Args&) -> Result<Json> {
        const int now = ++inside;
        most = std::max(most.load(), now);
        testing_support::eventually([&] { return most.load() > 1; });
        --inside;
        return nullptr;
    };
    f.table.add({"main_cmd", Runs::Ordered, measure});
    f.table.add({"worker_cmd", Runs::Worker, meet});
    // most is reset first so each run measures only its own calls; four caller threads each make
    // one blocking call, so up to four commands can be in flight at once.
    auto run_many = [&](const std::string& name) {
        most = 0;
        std::vector<std::thread> callers;
        for (int i = 0; i < 4; ++i)
            callers.emplace_back([&] { f.call(name, Json::object()); });
        for (auto& t : callers)
            t.join();
        return most.load();
    };
    // Ordered calls must peak at exactly one inside, while worker calls must exceed one.
    EXPECT_EQ(run_many("main_cmd"), 1);
    EXPECT_GT(run_many("worker_cmd"), 1);
}

TEST(Dispatch, AnEscapedExceptionStillAnswersOnce) {
    Fixture f;
    f.table.add({"throws", Runs::Blocking,
                 [](AppHandle&, const Args&) -> Result<Json> { return Json::parse("{not json"); }});
    // The parse error leaves the handler as an exception, and the reply is a failure prefixed with
    // the command's name and "failed: "; Fixture::call checks that only one reply came.
    auto r = f.call("throws", Json::object());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("throws failed: ")) << r.error();
}

// Names may use only lowercase ASCII letters, digits and underscore, at 4 to 20 characters; the
// get_settings lookup shows the table is not empty, so the loop tested something.
TEST(CommandTable, EveryNameIsLowerCaseAndFourToTwentyCharacters) {
    const CommandTable table = build_command_table();
    for (const auto& c : table.all()) {
        EXPECT_GE(c.name.size(), 4u);
        EXPECT_LE(c.name.size(), 20u);
        EXPECT_EQ(c.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
                  std::string::npos);
    }
    EXPECT_NE(table.find("get_settings"), nullptr);
}

TEST(Dispatch, AnswersKeepTheirShapeAndNeverExceedTheLimit) {
    // A value is wrapped as {"ok":true,"value":...} and a failure as {"ok":false,"error":...}.
    EXPECT_EQ(answer_text(Json{{"a", 1}}), R"({"ok":true,"value":{"a":1}})");
    EXPECT_EQ(answer_text(fail("no")), R"({"ok":false,"error":"no"})");
    // Invalid UTF-8 from a file name is replaced, never thrown.
    EXPECT_EQ(answer_text(Json("a\xff")), "{\"ok\":true,\"value\":\"a\xEF\xBF\xBD\"}");
    // The wrapper {"ok":true,"value":"…"} adds 22 bytes around the string (20 before it, 2 after),
    // so a string of exactly kMaxAnswerBytes goes over the limit, and the error reports
    // kMaxAnswerBytes + 22.
    const std::string huge(kMaxAnswerBytes, 'x');
    EXPECT_EQ(Json::parse(answer_text(Json(huge))),
              (Json{{"ok", false},
                    {"error",
                     "the answer is too large (" + std::to_string(huge.size() + 22) + " bytes)"}}));
    // The window's script is written around the answer in one string.
    EXPECT_EQ(answer_text(Json{{"a", 1}}, "reply(7, ", ");"),
              R"(reply(7, {"ok":true,"value":{"a":1}});)");
    EXPECT_EQ(answer_text(fail("no"), "(", ")"), R"(({"ok":false,"error":"no"}))");
    // Empty prefix and suffix give the same text as no wrapping, including for the oversized
    // error.
    EXPECT_EQ(Json::parse(answer_text(Json(huge), "", "")), Json::parse(answer_text(Json(huge))));
    EXPECT_TRUE(answer_text(Json(huge), "f(", ")")
                    .starts_with(R"(f({"ok":false,"error":"the answer is too large ()"));
}
