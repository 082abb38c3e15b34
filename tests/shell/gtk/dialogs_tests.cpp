// The window shell's own commands on a real display (run under Xvfb): a
// dialog call returns at once, the main loop goes on, and the call's one
// answer comes from the dialog's response or its going away.
#include "shell/gtk/shell.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using testing_support::TempDir;

struct Answers {
    std::vector<Result<Json>> got;
    shell::Reply reply() {
        return [this](Result<Json> r) { got.push_back(std::move(r)); };
    }
};

// Turns the main loop until `done` holds; false after a generous while.
bool run_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A tick, so a blocking turn of the loop always comes back to look.
    const guint tick = g_timeout_add(
        20, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

// Lets whatever is pending run, so a second answer would have shown up.
void settle() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The visible dialog window, if the shell has shown one.
GtkDialog* shown_dialog() {
    GList* windows = gtk_window_list_toplevels();
    GtkDialog* found = nullptr;
    for (GList* w = windows; w != nullptr; w = w->next) {
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_DIALOG(w->data);
    }
    g_list_free(windows);
    return found;
}

// The file a chooser would answer now, if any.
std::unique_ptr<gchar, decltype(&g_free)> chosen_name(GtkDialog* dialog) {
    return {gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)), &g_free};
}

GtkDialog* wait_for_dialog() {
    GtkDialog* dialog = nullptr;
    run_until([&] { return (dialog = shown_dialog()) != nullptr; });
    return dialog;
}

class GtkShell : public ::testing::Test {
  protected:
    // GTK keeps its recent files and settings under HOME: a fresh one, set
    // before GLib reads it.
    static void SetUpTestSuite() {
        s_home = std::make_unique<TempDir>();
        ::setenv("HOME", s_home->path().c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            ::unsetenv(name);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    }
    static void TearDownTestSuite() { s_home.reset(); }

    void SetUp() override {
        m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
        gtk_widget_show(GTK_WIDGET(m_window));
    }
    void TearDown() override {
        if (m_window != nullptr)
            gtk_widget_destroy(GTK_WIDGET(m_window));
        settle();
    }

    // Starts a call; it must come back before anything answered it.
    void call(const char* name, const Json& args, Answers& answers) {
        ASSERT_TRUE(shell::dispatch_shell_command(m_host, name, args, answers.reply()));
        EXPECT_TRUE(answers.got.empty()) << name << " answered before its dialog";
    }

    // The call's answer, once it has come, checked to be the only one.
    Result<Json> only_answer(Answers& answers) {
        EXPECT_TRUE(run_until([&] { return !answers.got.empty(); })) << "no answer";
        settle();
        EXPECT_EQ(answers.got.size(), 1u);
        return answers.got.empty() ? fail("no answer") : answers.got.front();
    }

    static inline std::unique_ptr<TempDir> s_home;
    GtkWindow* m_window = nullptr;
    bool m_started = false;
    shell::GtkShellCommands m_host{[this] { return m_window; }, [this] { m_started = true; }};
};

} // namespace

TEST_F(GtkShell, MessageBoxAnswersTheButtonPressed) {
    Answers answers;
    call("dialog_message", {{"message", "Go on?"}, {"title", "Saves"}, {"buttons", {"Yes", "No"}}},
         answers);
    GtkDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Saves");
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    gtk_dialog_response(dialog, 1);
    EXPECT_EQ(only_answer(answers), Json("No"));
    EXPECT_EQ(shown_dialog(), nullptr) << "the box is gone";
}

// The labels the box shows on its first `count` buttons (response ids 0, 1, …).
std::vector<std::string> button_labels(GtkDialog* dialog, int count) {
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, i);
        labels.emplace_back(button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : "");
    }
    return labels;
}

TEST_F(GtkShell, MessageBoxShowsTheStandardLabelsInThePagesLanguage) {
    struct Case {
        const char* lang;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"pt-BR", {"Sim", "Não", "Apagar"}},
        {"en", {"Yes", "No", "Apagar"}},
        {"", {"Yes", "No", "Apagar"}},
    };
    for (const auto& c : cases) {
        Answers answers;
        call("dialog_message",
             {{"message", "Apagar?"}, {"buttons", {"Yes", "No", "Apagar"}}, {"lang", c.lang}},
             answers);
        GtkDialog* dialog = wait_for_dialog();
        ASSERT_NE(dialog, nullptr) << c.lang;
        EXPECT_EQ(button_labels(dialog, 3), c.shown) << c.lang;
        // The page is answered the label it gave, whatever the box showed.
        gtk_dialog_response(dialog, 0);
        EXPECT_EQ(only_answer(answers), Json("Yes")) << c.lang;
    }
}

// A warning's Return and focus go to the button that changes nothing.
TEST_F(GtkShell, AWarningDefaultsToNo) {
    struct Case {
        const char* kind;
        std::vector<std::string> buttons;
        int focused;
    };
    const std::vector<Case> cases = {
        {"warning", {"Yes", "No"}, 1},
        {"warning", {"No", "Yes"}, 0},
        {"warning", {"OK"}, 0},
        {"info", {"Yes", "No"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.buttons.front());
        Answers answers;
        call("dialog_message", {{"message", "Delete?"}, {"kind", c.kind}, {"buttons", c.buttons}},
             answers);
        GtkDialog* dialog = wait_for_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(dialog)),
                  gtk_dialog_get_widget_for_response(dialog, c.focused));
        gtk_dialog_response(dialog, c.focused);
        EXPECT_EQ(only_answer(answers), Json(c.buttons[static_cast<size_t>(c.focused)]));
    }
}

TEST_F(GtkShell, MessageBoxClosedWithoutAButtonAnswersNull) {
    struct Way {
        const char* what;
        std::function<void(GtkDialog*)> close;
    };
    const std::vector<Way> ways = {
        {"closed by the window manager",
         [](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_DELETE_EVENT); }},
        {"destroyed", [](GtkDialog* d) { gtk_widget_destroy(GTK_WIDGET(d)); }},
        {"its window destroyed", [this](GtkDialog*) { gtk_widget_destroy(GTK_WIDGET(m_window)); }},
    };
    for (const auto& way : ways) {
        Answers answers;
        call("dialog_message", {{"message", "Quit?"}}, answers);
        GtkDialog* dialog = wait_for_dialog();
        ASSERT_NE(dialog, nullptr) << way.what;
        way.close(dialog);
        EXPECT_EQ(only_answer(answers), Json()) << way.what;
    }
}

TEST_F(GtkShell, FileDialogsAnswerFromTheirResponse) {
    const TempDir folder;
    {
        Answers answers;
        call("dialog_open", {{"directory", true}, {"defaultPath", folder.path().string()}},
             answers);
        GtkDialog* dialog = wait_for_dialog();
        ASSERT_NE(dialog, nullptr);
        gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
        EXPECT_EQ(only_answer(answers), Json()) << "cancelled";
    }
    {
        Answers answers;
        call("dialog_save",
             {{"defaultPath", (folder / "saves.zip").string()},
              {"filters", {{{"name", "Zip"}, {"extensions", {"zip"}}}}}},
             answers);
        GtkDialog* dialog = wait_for_dialog();
        ASSERT_NE(dialog, nullptr);
        // As a person would, accept once the dialog shows the suggested file.
        ASSERT_TRUE(run_until([&] { return chosen_name(dialog) != nullptr; }));
        gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
        EXPECT_EQ(only_answer(answers), Json((folder / "saves.zip").string()));
    }
}

TEST_F(GtkShell, ClipboardAndStartAnswerAtOnce) {
    Answers written, read, started;
    ASSERT_TRUE(shell::dispatch_shell_command(m_host, "clipboard_write", {{"text", "a\nb é"}},
                                              written.reply()));
    EXPECT_EQ(only_answer(written), Json());
    ASSERT_TRUE(
        shell::dispatch_shell_command(m_host, "clipboard_read", Json::object(), read.reply()));
    EXPECT_EQ(only_answer(read), Json("a\nb é"));
    ASSERT_TRUE(
        shell::dispatch_shell_command(m_host, "page_started", Json::object(), started.reply()));
    EXPECT_EQ(only_answer(started), Json());
    EXPECT_TRUE(m_started);
}
