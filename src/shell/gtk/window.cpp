// Window mode, the entry of the window module: one GTK application window showing the embedded
// page, the command bridge between the page and the core, events to the page.
#include "lib/launcher.hpp"
#include "platform/restart.hpp"
#include "shell/gtk/lag_probe.hpp"
#include "shell/gtk/shell.hpp"
#include "shell/gtk/window_icon.hpp"
#include "shell/host_core.hpp"
#include "shell/main_queue.hpp"
#include "shell/page_call.hpp"
#include "shell/window_module.hpp"
#include "shell/zoom.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>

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

// Ctrl with +, − or 0 (the main keys or the keypad's) zooms the page.
std::optional<ZoomKey> zoom_key(const GdkEventKey* event) {
    if ((event->state & GDK_CONTROL_MASK) == 0 || (event->state & GDK_MOD1_MASK) != 0)
        return std::nullopt;
    switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
        return ZoomKey::In;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
        return ZoomKey::Out;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
        return ZoomKey::Reset;
    default:
        return std::nullopt;
    }
}

gboolean zoom_on_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
    const auto key = zoom_key(event);
    if (!key)
        return FALSE;
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    webkit_web_view_set_zoom_level(view, zoom_after(webkit_web_view_get_zoom_level(view), *key));
    return TRUE;
}

class Shell final : public Toolkit {
  public:
    Shell(std::vector<std::string> args, StartRequest start)
        : m_queue(MainQueue::create(post_to_main)), m_host(std::move(args), start, *this) {
        if (const char* shot = std::getenv("VESPERUN_SMOKE_SCREENSHOT"))
            m_smoke_screenshot = shot;
        if (const char* script = std::getenv("VESPERUN_SMOKE_SCRIPT"))
            m_smoke_script = script;
        m_trace_start = std::getenv("VESPERUN_TRACE_START") != nullptr;
        m_lag_probe = std::getenv("VESPERUN_LAG_PROBE") != nullptr;
    }

    // The toolkit's side of the host core: from any thread, onto the main loop.
    void emit(std::string_view event, const Json& payload) override {
        m_queue->post([this, script = event_script(event, payload)] { evaluate(script); });
    }
    void end_loop() override {
        m_queue->post([this] { g_application_quit(G_APPLICATION(m_app)); });
    }
    void show_app_icon(std::string png) override {
        m_queue->post([this, png = std::move(png)] { show_icon(png); });
    }
    void run_on_main_thread(std::function<void()> work) override {
        m_queue->post(std::move(work));
    }

    int run() {
        m_app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
        g_signal_connect(m_app, "startup",
                         G_CALLBACK(+[](GApplication*, Shell* self) { self->startup(); }), this);
        g_signal_connect(m_app, "activate",
                         G_CALLBACK(+[](GApplication*, Shell* self) { self->activate(); }), this);
        const auto& args = m_host.args();
        char* argv0[] = {
            const_cast<char*>(args.empty() ? "vesperun1-launcher" : args[0].c_str()), nullptr};
        const int status = g_application_run(G_APPLICATION(m_app), 1, argv0);
        // No main loop from here on: workers waiting for it are answered now,
        // and an update's download stops, so the pools can be joined.
        m_host.detach();
        m_queue->close();
        m_view = nullptr;
        g_object_unref(m_app);
        m_host.join();
        if (status != 0 && !m_started) {
            std::cerr << "error while running the launcher\n";
            return 1;
        }
        const Ending ending = m_host.ending();
        if (ending.restart && !m_smoke_quit)
            std::cerr << "[launcher] " << platform::restart_self(args, ending.program) << "\n";
        return m_smoke_quit ? 0 : ending.code;
    }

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

    /// The window tests' own end, after the picture: a plain exit.
    void smoke_quit() {
        m_smoke_quit = true;
        g_application_quit(G_APPLICATION(m_app));
    }

  private:
    // One-time setup, before any window exists.
    void startup() {
        m_started = true;
        m_host.setup();
        if (m_lag_probe)
            m_probe.start();
        WebKitWebContext* context = webkit_web_context_get_default();
        register_page_scheme(context);
        // One page served from memory, never a browser: no caches kept for
        // pages visited before or resources fetched again.
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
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
        // A page of forms and text, painted without the compositor: its
        // layers' backing stores cost more memory than the web process
        // spends on everything else.
        webkit_settings_set_hardware_acceleration_policy(
            webkit_web_view_get_settings(m_view), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        g_signal_connect(m_view, "key-press-event", G_CALLBACK(zoom_on_key), nullptr);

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
        Reply answer = script_reply(*call, [this](std::string script) {
            m_queue->post([this, script = std::move(script)] { evaluate(script); });
        });
        m_host.call(*call, m_commands, std::move(answer));
    }

    // The window tests' hooks once the page has started: a script of theirs runs
    // in the page, or the window is recorded and the program leaves.
    void page_started() {
        // The page's own start is not what the probe measures.
        m_probe.reset();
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
                        self->smoke_quit();
                    },
                    self);
                return G_SOURCE_REMOVE;
            },
            this);
    }

    std::shared_ptr<MainQueue> m_queue;
    HostCore m_host;
    GtkShellCommands m_commands{[this] { return m_window; }, [this] { page_started(); }};
    GtkApplication* m_app = nullptr;
    GtkWindow* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    std::string m_smoke_screenshot;
    std::string m_smoke_script;
    bool m_trace_start = false;
    bool m_lag_probe = false;
    LagProbe m_probe;
    std::string m_icon_png; ///< the application icon; also for a window made later
    bool m_smoke_quit = false;
    bool m_started = false;
};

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
