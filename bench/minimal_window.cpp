// The smallest WebKitGTK window that does what the launcher's window must do
// before its page can call in: a GTK application window at the launcher's
// size with a web view whose page posts one message to the program. Prints
// "message" when it arrives, then leaves (with --stay it stays open). The
// reference for window_start.py and window_memory.py.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool g_stay = false;

constexpr const char* kPage = "<!doctype html><html><body><script>"
                              "window.webkit.messageHandlers.bench.postMessage('ready');"
                              "</script></body></html>";

void activate(GtkApplication* app, gpointer) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::bench",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
                         std::fputs("message\n", stderr);
                         if (!g_stay)
                             std::exit(0);
                     }),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 740);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_widget_show_all(window);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--stay") {
        g_stay = true;
        --argc;
        ++argv;
    }
    GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
    return g_application_run(G_APPLICATION(app), argc, argv);
}
