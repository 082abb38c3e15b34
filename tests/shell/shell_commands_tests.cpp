// The shell commands' one dispatch: argument decoding for every host, names
// that are not the shell's, and exactly one answer per call.
#include "shell/page_location.hpp"
#include "shell/shell_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace shell;

namespace {

// How FakeHost treats the Reply it is handed: Answer calls it once, AnswerTwice calls it twice,
// Drop returns without calling it, and Keep stores it in kept to call after the dispatch has
// returned. The last three test the one-answer rule.
enum class Behaviour { Answer, AnswerTwice, Drop, Keep };

// A host that records what it was asked, as JSON, and answers as told.
class FakeHost final : public ShellCommands {
  public:
    // Answer is the default, so the decoding cases can build a plain FakeHost.
    explicit FakeHost(Behaviour behaviour = Behaviour::Answer) : m_behaviour(behaviour) {}

    // Stays a default-constructed Json, equal to Json(), until a command method runs. The decoding
    // test uses that to show an invalid call never reached the host.
    Json asked; // the decoded arguments of the last call
    // Filled only under Keep. The test calls it later and then assigns nullptr to let it go.
    Reply kept; // the reply of a call told to wait

    // page_started and clipboard_read take no arguments, so they record a marker object to show
    // they ran. Extra keys sent with page_started leave this marker unchanged.
    void page_started(Reply reply) override { done(Json{{"page_started", true}}, reply); }
    // Re-encodes the decoded struct under the command's own JSON key names, so a case can compare
    // it directly with an expected object and see every default the decoder filled in.
    void open_dialog(const OpenDialogArgs& a, Reply reply) override {
        done({{"directory", a.directory},
              {"multiple", a.multiple},
              {"filters", filters(a.filters)},
              {"title", a.title},
              {"defaultPath", a.default_path}},
             reply);
    }
    void save_dialog(const SaveDialogArgs& a, Reply reply) override {
        done({{"filters", filters(a.filters)}, {"title", a.title}, {"defaultPath", a.default_path}},
             reply);
    }
    // The kind is reduced to a bool: Warning gives true and any other kind false, which is how the
    // cases tell "warning" from an absent kind.
    void message_dialog(const MessageDialogArgs& a, Reply reply) override {
        done({{"message", a.message},
              {"title", a.title},
              {"warning", a.kind == MessageKind::Warning},
              {"buttons", a.buttons},
              {"lang", a.lang}},
             reply);
    }
    void clipboard_write(const std::string& text, Reply reply) override {
        done({{"text", text}}, reply);
    }
    void clipboard_read(Reply reply) override { done(Json{{"clipboard_read", true}}, reply); }

  private:
    // Turns the decoded filters back into name/extensions objects. An empty list gives an empty
    // array rather than null, which matches the "filters": [] expected when none were sent.
    static Json filters(const std::vector<FileFilter>& list) {
        Json out = Json::array();
        for (const auto& f : list)
            out.push_back({{"name", f.name}, {"extensions", f.extensions}});
        return out;
    }

    // Records the arguments before answering, so asked is set under every behaviour, including
    // Drop. The reply is taken by reference so Keep can move it into kept.
    void done(Json decoded, Reply& reply) {
        asked = std::move(decoded);
        switch (m_behaviour) {
        case Behaviour::Answer:
            reply("answered");
            return;
        case Behaviour::AnswerTwice:
            reply("first");
            reply("second");
            return;
        case Behaviour::Drop:
            return;
        case Behaviour::Keep:
            kept = std::move(reply);
            return;
        }
    }

    Behaviour m_behaviour;
};

// Every answer a call got, in order.
struct Answers {
    // Each Result delivered to the reply, in arrival order. Its size is how many answers the
    // dispatcher let through.
    std::vector<Result<Json>> got;
    // The callback captures this, so the Answers must outlive every holder of the reply, including
    // a FakeHost that kept it.
    Reply reply() {
        return [this](Result<Json> r) { got.push_back(std::move(r)); };
    }
};

} // namespace

// Each case uses a fresh host and collector. Valid arguments must reach the host decoded with
// defaults filled in and get the host's answer back; invalid ones must get the exact error text
// without the host running.
TEST(ShellCommands, DecodesArgumentsTheSameForEveryHost) {
    struct Case {
        const char* name;
        Json args;
        Json decoded;      // what the host is asked, when valid
        std::string error; // the error text, when not
    };
    const Json zip = {{"name", "Zip"}, {"extensions", {"zip", "ZIP"}}};
    // The valid cases show the defaults: absent booleans become false, absent texts "", and absent
    // filters an empty list. Null counts as absent, unknown keys are ignored, and an empty button
    // list becomes a single "OK".
    const std::vector<Case> cases = {
        // valid
        {"dialog_open",
         Json::object(),
         {{"directory", false},
          {"multiple", false},
          {"filters", Json::array()},
          {"title", ""},
          {"defaultPath", ""}},
         ""},
        {"dialog_open",
         {{"directory", true},
          {"multiple", true},
          {"filters", {zip}},
          {"title", "Pick"},
          {"defaultPath", "/games"}},
         {{"directory", true},
          {"multiple", true},
          {"filters", {zip}},
          {"title", "Pick"},
          {"defaultPath", "/games"}},
         ""},
        {"dialog_save",
         {{"filters", {zip}}, {"defaultPath", "/x/saves.zip"}},
         {{"filters", {zip}}, {"title", ""}, {"defaultPath", "/x/saves.zip"}},
         ""},
        {"dialog_message",
         {{"message", "Sure?"}, {"kind", "warning"}, {"buttons", {"Yes", "No"}}, {"lang", "pt-BR"}},
         {{"message", "Sure?"},
          {"title", ""},
          {"warning", true},
          {"buttons", {"Yes", "No"}},
          {"lang", "pt-BR"}},
         ""},
        {"clipboard_write", {{"text", ""}}, {{"text", ""}}, ""},
        {"page_started", {{"ignored", 1}}, {{"page_started", true}}, ""},
        // edge: null stands for absent; a message box always has a button
        {"dialog_open",
         {{"title", nullptr}, {"defaultPath", nullptr}, {"filters", nullptr}},
         {{"directory", false},
          {"multiple", false},
          {"filters", Json::array()},
          {"title", ""},
          {"defaultPath", ""}},
         ""},
        {"dialog_message",
         {{"message", "Done"}, {"buttons", Json::array()}},
         {{"message", "Done"},
          {"title", ""},
          {"warning", false},
          {"buttons", {"OK"}},
          {"lang", ""}},
         ""},
        // invalid
        {"dialog_open",
         {{"multiple", "yes"}},
         nullptr,
         R"(invalid argument "multiple" for command dialog_open: expected true or false)"},
        {"dialog_open",
         {{"filters", {{{"name", "Zip"}}}}},
         nullptr,
         R"(invalid argument "filters" for command dialog_open: expected a list of {"name": )"
         R"(text, "extensions": [text]})"},
        {"dialog_save",
         {{"filters", {{{"name", "Zip"}, {"extensions", {1}}}}}},
         nullptr,
         R"(invalid argument "filters" for command dialog_save: expected a list of {"name": )"
         R"(text, "extensions": [text]})"},
        {"dialog_save",
         {{"defaultPath", 7}},
         nullptr,
         R"(invalid argument "defaultPath" for command dialog_save: expected text)"},
        {"dialog_message",
         {{"title", "t"}},
         nullptr,
         R"(invalid argument "message" for command dialog_message: missing)"},
        {"dialog_message",
         {{"message", "m"}, {"kind", "error"}},
         nullptr,
         R"(invalid argument "kind" for command dialog_message: expected "info" or "warning")"},
        {"dialog_message",
         {{"message", "m"}, {"buttons", {"OK", 2}}},
         nullptr,
         R"(invalid argument "buttons" for command dialog_message: expected a list of texts)"},
        {"clipboard_write", Json::object(), nullptr,
         R"(invalid argument "text" for command clipboard_write: missing)"},
    };
    for (const auto& c : cases) {
        FakeHost host;
        Answers answers;
        // True for any shell command name, whether its arguments decode or not. A false return is
        // kept for names the shell does not own.
        ASSERT_TRUE(dispatch_shell_command(host, c.name, c.args, answers.reply())) << c.name;
        // Exactly one answer, both when decoding fails and when the host answers.
        ASSERT_EQ(answers.got.size(), 1u) << c.name << " " << c.args.dump();
        if (c.error.empty()) {
            EXPECT_EQ(host.asked, c.decoded) << c.name << " " << c.args.dump();
            // "answered" is what FakeHost sends under Answer, so this shows the host's reply is
            // passed on unchanged.
            EXPECT_EQ(answers.got[0], Json("answered"));
        } else {
            // Still null, so the host's method was not called when decoding failed.
            EXPECT_EQ(host.asked, Json()) << "the host ran for " << c.args.dump();
            // The whole message is compared, so it must name the argument and the command in
            // exactly this form.
            EXPECT_EQ(answers.got[0], fail(c.error)) << c.name << " " << c.args.dump();
        }
    }
}

// Near misses of a shell name (other case, trailing space, a prefix, an empty name) and other
// commands must return false and leave the reply uncalled, so the caller can hand them on.
TEST(ShellCommands, OtherNamesAreLeftToTheCore) {
    for (const char* name : {"get_settings", "Dialog_open", "dialog_open ", "", "clipboard"}) {
        FakeHost host;
        Answers answers;
        EXPECT_FALSE(dispatch_shell_command(host, name, Json::object(), answers.reply())) << name;
        EXPECT_FALSE(is_shell_command(name)) << name;
        EXPECT_TRUE(answers.got.empty()) << name;
    }
    // The args carry "message" and "text" because dialog_message and clipboard_write require them.
    // The check is only that each listed name is recognised and answered once.
    for (auto name : kShellCommandNames) {
        FakeHost host;
        Answers answers;
        EXPECT_TRUE(is_shell_command(name));
        EXPECT_TRUE(
            dispatch_shell_command(host, name, {{"message", "m"}, {"text", "t"}}, answers.reply()))
            << name;
        EXPECT_EQ(answers.got.size(), 1u) << name;
    }
}

// The dispatcher stands between the host and the caller's reply: extra answers are dropped, and a
// reply let go uncalled turns into an error.
TEST(ShellCommands, EveryCallIsAnsweredExactlyOnce) {
    const Json args = {{"text", "t"}};
    {
        FakeHost twice(Behaviour::AnswerTwice);
        Answers answers;
        dispatch_shell_command(twice, "clipboard_write", args, answers.reply());
        // The second call, "second", is discarded; the first answer wins.
        ASSERT_EQ(answers.got.size(), 1u);
        EXPECT_EQ(answers.got[0], Json("first"));
    }
    {
        FakeHost drops(Behaviour::Drop);
        Answers answers;
        // The host returned without answering and released the reply. The caller still gets one
        // answer: an error naming the command.
        dispatch_shell_command(drops, "clipboard_write", args, answers.reply());
        ASSERT_EQ(answers.got.size(), 1u);
        EXPECT_EQ(answers.got[0], fail("clipboard_write: the window gave no answer"));
    }
    {
        // A dialog answers after the dispatch has returned; letting go of
        // the reply afterwards adds nothing.
        FakeHost later(Behaviour::Keep);
        Answers answers;
        dispatch_shell_command(later, "dialog_open", Json::object(), answers.reply());
        // Nothing yet, since the host still holds the reply.
        EXPECT_TRUE(answers.got.empty());
        later.kept("/chosen");
        // Releasing a reply that already answered must not add a "no answer" error, so the count
        // stays at one.
        later.kept = nullptr;
        ASSERT_EQ(answers.got.size(), 1u);
        EXPECT_EQ(answers.got[0], Json("/chosen"));
    }
}

// The window stays on its own page: a dropped file, a link or a script that
// leaves it is refused, whatever the form of the address.
TEST(PageLocation, OnlyThePagesOwnAddressesLoad) {
    // Allowed: the app scheme and host with any path or fragment. Refused: other schemes, file
    // paths, another host, a user part before the host, the scheme in upper case, and an empty
    // address.
    const std::vector<std::pair<std::string_view, bool>> cases = {
        {kPageUrl, true},
        {"vesperun://app/js/home.js", true},
        {"vesperun://app/index.html#game", true},
        {"file:///Users/me/Downloads/report.zip", false},
        {"https://rpcs3.net/", false},
        {"vesperun://other/index.html", false},
        {"vesperun://app@evil.example/", false},
        {"VESPERUN://app/index.html", false},
        {"about:blank", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(page_may_load(url), allowed) << url;
}
