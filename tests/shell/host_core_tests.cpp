// The host core every window and the test bridge share: where commands run,
// one answer per call, and the launcher's end.
#include "shell/host_core.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace shell;
using namespace testing_support;

namespace {

// Records event names and counts end_loop calls. The mutex guards both, because the core's
// commands answer on threads other than the test's.
class RecordingToolkit final : public Toolkit {
  public:
    void emit(std::string_view event, const Json&) override {
        std::lock_guard lock(m_mutex);
        events.emplace_back(event);
    }
    void end_loop() override {
        std::lock_guard lock(m_mutex);
        ++ends;
    }
    std::vector<std::string> events;
    int ends = 0;

  private:
    std::mutex m_mutex;
};

// Every shell command is answered with null at once.
class NullShell final : public ShellCommands {
  public:
    void page_started(Reply reply) override { reply(nullptr); }
    void open_dialog(const OpenDialogArgs&, Reply reply) override { reply(nullptr); }
    void save_dialog(const SaveDialogArgs&, Reply reply) override { reply(nullptr); }
    void message_dialog(const MessageDialogArgs&, Reply reply) override { reply(nullptr); }
    void clipboard_write(const std::string&, Reply reply) override { reply(nullptr); }
    void clipboard_read(Reply reply) override { reply(nullptr); }
};

struct Answer {
    Result<Json> result;
    std::thread::id thread;
};

// Sends one text command, then blocks on a promise until the host's send callback fires. The JSON
// answer's ok and value, or its error, becomes a Result, and the answering thread is recorded. A
// missing value reads as null. A second answer to one call would make set_value throw, and no
// answer would leave future.get() waiting forever.
Answer call(HostCore& host, ShellCommands& shell, const std::string& text) {
    std::promise<Answer> answered;
    auto future = answered.get_future();
    // Capturing answered by reference is sound only because future.get() below does not return
    // until this callback has set it.
    host.call_text(text, shell, [&answered](std::string sent) {
        const Json answer = Json::parse(sent);
        Result<Json> result = answer["ok"] == true ? Result<Json>(answer.value("value", Json()))
                                                   : fail(answer["error"].get<std::string>());
        answered.set_value({std::move(result), std::this_thread::get_id()});
    });
    return future.get();
}

} // namespace

// HOME points at a temporary folder and XDG_DATA_HOME is unset for the test. The core's own
// commands must answer on a thread other than the caller's. The shell's page_started and the
// refusals (an unknown command, a numeric cmd, text that is not JSON) may answer on the calling
// thread.
TEST(HostCore, commands_run_off_the_callers_thread_and_every_call_is_answered) {
    TempDir home;
    ScopedEnv h("HOME", home.path().string());
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    RecordingToolkit toolkit;
    NullShell shell;
    HostCore host({"vesperun1-launcher"}, {}, toolkit);
    const auto caller = std::this_thread::get_id();

    const struct {
        const char* text;
        bool ok;
        bool off_thread; // the core's commands; refusals and the shell's may answer at once
    } cases[] = {
        {R"({"cmd": "get_settings"})", true, true},     // ordered
        {R"({"cmd": "take_play_request"})", true, true}, // ordered
        {R"({"cmd": "list_mods"})", true, true},         // worker
        {R"({"cmd": "page_started"})", true, false},     // the shell's own
        {R"({"cmd": "no_such_command"})", false, false},
        {R"({"cmd": 3})", false, false},
        {"not json", false, false},
    };
    for (const auto& c : cases) {
        const Answer answer = call(host, shell, c.text);
        EXPECT_EQ(answer.result.has_value(), c.ok) << c.text;
        if (c.off_thread)
            EXPECT_NE(answer.thread, caller) << c.text;
    }
}

// Before detach, restart_app_from and exit_app each end the toolkit's loop, which makes ends 2.
// The ending keeps the last code, 3, the restart flag and the new program path. After detach,
// emits and exits no longer reach the toolkit.
TEST(HostCore, the_launchers_end_reaches_the_toolkit_until_it_is_detached) {
    RecordingToolkit toolkit;
    HostCore host({"vesperun1-launcher"}, {}, toolkit);
    const AppPtr app = host.app();
    app->events.emit("first", nullptr);
    app->lifecycle.restart_app_from("/new/package/bin/vesperun1-launcher");
    app->lifecycle.exit_app(3);
    const Ending ending = host.ending();
    EXPECT_EQ(ending.code, 3);
    EXPECT_TRUE(ending.restart); // asked once, it stays asked
    EXPECT_EQ(ending.program, "/new/package/bin/vesperun1-launcher");
    EXPECT_EQ(toolkit.ends, 2);

    host.detach();
    app->events.emit("after", nullptr);
    app->lifecycle.exit_app(0);
    EXPECT_EQ(toolkit.events, std::vector<std::string>{"first"});
    EXPECT_EQ(toolkit.ends, 2);
    EXPECT_TRUE(app->state.update_cancel.load()); // a download under way stops
}
