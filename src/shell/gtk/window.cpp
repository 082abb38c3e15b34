// Window mode, the entry of the window module: one GTK application window showing the embedded
// page, the command bridge between the page and the core, events to the page.
#include "app/app.hpp"
#include "app/thread_pool.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatch.hpp"
#include "lib/launcher.hpp"
#include "shell/gtk/shell.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/main_queue.hpp"
#include "shell/page_call.hpp"
#include "shell/window_module.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace shell {
namespace {

constexpr int kWidth = 1100, kHeight = 740, kMinWidth = 880, kMinHeight = 600;

// Navigations away from the embedded page (a file dropped on the window, a
// link, a new window) are refused.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && page_may_load(uri))
        return FALSE;
    std::cerr << "[launcher] the window stays on its page instead of loading "
              << (uri != nullptr ? uri : "(nothing)") << "\n";
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The page's web process went away (it crashed or the system ended it): load
// the page again rather than leave the window blank.
void reload_after_crash(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    std::cerr << "[launcher] the page's web process ended; loading the page again\n";
    webkit_web_view_load_uri(view, kPageUrl);
}

void keep_to_the_page(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(reload_after_crash), nullptr);
}

class Shell;

// What the application holds of the window. Activities may outlive the
// window, so they reach it only through the main loop and only while it is
// still there.
class ShellLink final : public EventSink,
                        public Lifecycle,
                        public std::enable_shared_from_this<ShellLink> {
  public:
    ShellLink(Shell* shell, std::shared_ptr<MainQueue> queue)
        : m_shell(shell), m_queue(std::move(queue)) {}
    /// Called on the main thread when the window goes.
    void detach() { m_shell = nullptr; }

    void emit(std::string_view event, const Json& payload) override;
    void exit_app(int code) override;
    void restart_app() override;
    void restart_app_from(const std::filesystem::path& program) override;
    void show_app_icon(std::string png) override;
    void run_on_main_thread(std::function<void()> work) override;

  private:
    void on_main(std::function<void(Shell&)> work) {
        m_queue->post([self = shared_from_this(), work = std::move(work)] {
            if (self->m_shell != nullptr)
                work(*self->m_shell);
        });
    }

    Shell* m_shell; ///< read and written on the main thread only
    std::shared_ptr<MainQueue> m_queue;
};

class Shell final {
  public:
    Shell(std::vector<std::string> args, StartRequest start)
        : m_args(std::move(args)), m_start(start), m_queue(MainQueue::create(post_to_main)),
          m_link(std::make_shared<ShellLink>(this, m_queue)),
          m_app_handle(AppHandle::create(m_link, m_link)),
          m_workers(std::max(2u, std::thread::hardware_concurrency())), m_blocking(8),
          m_table(build_command_table()),
          m_dispatcher(m_table, m_app_handle, m_main, m_workers, m_blocking) {
        if (const char* shot = std::getenv("VESPERUN_SMOKE_SCREENSHOT"))
            m_smoke_screenshot = shot;
        if (const char* script = std::getenv("VESPERUN_SMOKE_SCRIPT"))
            m_smoke_script = script;
        m_trace_start = std::getenv("VESPERUN_TRACE_START") != nullptr;
    }

    int run() {
        m_app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
        g_signal_connect(m_app, "startup",
                         G_CALLBACK(+[](GApplication*, Shell* self) { self->startup(); }), this);
        g_signal_connect(m_app, "activate",
                         G_CALLBACK(+[](GApplication*, Shell* self) { self->activate(); }), this);
        char* argv0[] = {
            const_cast<char*>(m_args.empty() ? "vesperun1-launcher" : m_args[0].c_str()), nullptr};
        const int status = g_application_run(G_APPLICATION(m_app), 1, argv0);
        m_link->detach();
        // No main loop from here on: workers waiting for it are answered now,
        // and an update's download stops, so the pools can be joined.
        m_queue->close();
        m_app_handle->state.update_cancel.store(true);
        m_view = nullptr;
        g_object_unref(m_app);
        m_workers.join();
        m_blocking.join();
        if (status != 0 && !m_started) {
            std::cerr << "error while running the launcher\n";
            return 1;
        }
        if (m_restart)
            restart_process();
        return m_exit_code;
    }

    static std::string dump(const Json& value) { return json_text(value); }

    void evaluate(const std::string& script) {
        if (m_view != nullptr)
            webkit_web_view_evaluate_javascript(m_view, script.c_str(),
                                                static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
    }

    /// Main thread: the application icon, kept for a window made later.
    void show_icon(const std::string& png) {
        m_icon_png = png;
        if (m_window != nullptr)
            set_window_icon(m_window, m_icon_png);
    }

    void quit(int code, bool restart, std::filesystem::path program = {}) {
        m_exit_code = code;
        m_restart = m_restart || restart;
        if (!program.empty())
            m_restart_program = std::move(program);
        g_application_quit(G_APPLICATION(m_app));
    }

  private:
    // One-time setup, before any window exists.
    void startup() {
        m_started = true;
        setup_step(m_app_handle, m_args, m_start);
        register_page_scheme(webkit_web_context_get_default());
    }

    void activate() {
        if (m_window != nullptr) {
            gtk_window_present(m_window);
            return;
        }
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        g_signal_connect(content, "script-message-received::vesperun",
                         G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message,
                                        Shell* self) { self->on_message(message); }),
                         this);
        webkit_user_content_manager_register_script_message_handler(content, "vesperun");
        m_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
        g_object_unref(content);
        keep_to_the_page(m_view);

        m_window = GTK_WINDOW(gtk_application_window_new(m_app));
        gtk_widget_set_name(GTK_WIDGET(m_window), "main");
        gtk_window_set_title(m_window, "Vesperun recomp");
        gtk_window_set_default_size(m_window, kWidth, kHeight);
        GdkGeometry hints{};
        hints.min_width = kMinWidth;
        hints.min_height = kMinHeight;
        gtk_window_set_geometry_hints(m_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
        webkit_web_view_load_uri(m_view, kPageUrl);
        set_window_icon(m_window, m_icon_png);
        gtk_widget_show_all(GTK_WIDGET(m_window));
    }

    // A call from the page: {id, cmd, args}. Every call with an id gets
    // exactly one reply, on the main loop.
    void on_message(WebKitJavascriptResult* message) {
        if (m_trace_start) {
            // The start-up benchmark's mark: the page has called in.
            m_trace_start = false;
            std::cerr << "[launcher] first page call" << std::endl;
        }
        gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
        auto call = parse_call_text(text ? text : "");
        g_free(text);
        if (!call || !call->contains("id")) {
            std::cerr << "[launcher] dropped a call from the page: "
                      << (call ? "it has no id" : call.error()) << "\n";
            return;
        }
        // The reply's script is written where the command ran, once, and
        // handed to the main loop as it is.
        Reply answer = [this, id = (*call)["id"]](Result<Json> result) {
            m_queue->post([this, script = reply_script(id, result)] { evaluate(script); });
        };
        auto read = read_page_call(*call);
        if (!read) {
            answer(fail(read.error()));
            return;
        }
        if (dispatch_shell_command(m_commands, read->cmd, read->args, answer))
            return;
        m_dispatcher.call(read->cmd, std::move(read->args), std::move(answer));
    }

    static std::string reply_script(const Json& id, const Result<Json>& result) {
        return answer_text(result,
                           "window.__vesperun && window.__vesperun.reply(" + dump(id) + ", ", ");");
    }

    // The window tests' hooks once the page has started: a script of theirs runs
    // in the page, or the window is recorded and the program leaves.
    void page_started() {
        if (m_smoke_screenshot.empty() && m_smoke_script.empty())
            return;
        int width = 0, height = 0;
        gtk_window_get_size(m_window, &width, &height);
        std::cerr << "[launcher] page started in window \""
                  << gtk_widget_get_name(GTK_WIDGET(m_window)) << "\" " << width << "x" << height
                  << " titled \"" << gtk_window_get_title(m_window) << "\"\n";
        if (!m_smoke_script.empty())
            evaluate(m_smoke_script);
        if (m_smoke_screenshot.empty())
            return;
        // Give the page a moment to paint its fonts before the picture.
        g_timeout_add(
            1000,
            +[](gpointer data) -> gboolean {
                auto* self = static_cast<Shell*>(data);
                webkit_web_view_get_snapshot(
                    self->m_view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                    nullptr,
                    +[](GObject* view, GAsyncResult* res, gpointer data) {
                        auto* self = static_cast<Shell*>(data);
                        GError* error = nullptr;
                        cairo_surface_t* surface =
                            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, &error);
                        if (surface != nullptr) {
                            cairo_surface_write_to_png(surface, self->m_smoke_screenshot.c_str());
                            cairo_surface_destroy(surface);
                        } else {
                            std::cerr << "[launcher] no snapshot: " << error->message << "\n";
                            g_error_free(error);
                        }
                        self->quit(0, false);
                    },
                    self);
                return G_SOURCE_REMOVE;
            },
            this);
    }

    void restart_process() {
        std::vector<char*> argv;
        for (auto& a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // After an update the new package's program starts; /proc/self/exe
        // would still be the old one, now beside it.
        const std::string program =
            m_restart_program.empty() ? "/proc/self/exe" : m_restart_program.string();
        ::execv(program.c_str(), argv.data());
        std::cerr << "[launcher] restart failed\n";
    }

    std::vector<std::string> m_args;
    StartRequest m_start;
    std::shared_ptr<MainQueue> m_queue;
    std::shared_ptr<ShellLink> m_link;
    AppPtr m_app_handle;
    InlineExecutor m_main;
    ThreadPool m_workers;
    ThreadPool m_blocking;
    CommandTable m_table;
    Dispatcher m_dispatcher;
    GtkShellCommands m_commands{[this] { return m_window; }, [this] { page_started(); }};
    GtkApplication* m_app = nullptr;
    GtkWindow* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    std::string m_smoke_screenshot;
    std::string m_smoke_script;
    bool m_trace_start = false;
    std::string m_icon_png; ///< the application icon; also for a window made later
    int m_exit_code = 0;
    bool m_restart = false;
    std::filesystem::path m_restart_program; ///< the program a restart starts, when not this one
    bool m_started = false;
};

void ShellLink::emit(std::string_view event, const Json& payload) {
    std::string script = "window.__vesperun && window.__vesperun.event(" +
                         Json(std::string(event)).dump() + ", " + Shell::dump(payload) + ");";
    on_main([script = std::move(script)](Shell& shell) { shell.evaluate(script); });
}

void ShellLink::exit_app(int code) {
    on_main([code](Shell& shell) { shell.quit(code, false); });
}

void ShellLink::restart_app() {
    on_main([](Shell& shell) { shell.quit(0, true); });
}

void ShellLink::restart_app_from(const std::filesystem::path& program) {
    on_main([program](Shell& shell) { shell.quit(0, true, program); });
}

void ShellLink::show_app_icon(std::string png) {
    on_main([png = std::move(png)](Shell& shell) { shell.show_icon(png); });
}

void ShellLink::run_on_main_thread(std::function<void()> work) {
    on_main([work = std::move(work)](Shell&) { work(); });
}

} // namespace
} // namespace shell

int vesperun_window_main(const std::vector<std::string>& args, const StartRequest& start) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "error while running the launcher\n";
        return 1;
    }
    shell::Shell shell(args, start);
    return shell.run();
}
