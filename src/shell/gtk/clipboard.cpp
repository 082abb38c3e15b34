// The system clipboard for the page's clipboard commands.
#include "shell/gtk/shell.hpp"

#include <memory>

namespace shell {

void GtkShellCommands::clipboard_write(const std::string& text, Reply reply) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                           static_cast<gint>(text.size()));
    reply(Json());
}

void GtkShellCommands::clipboard_read(Reply reply) {
    // GTK calls back exactly once, with null when the clipboard holds no text.
    gtk_clipboard_request_text(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        +[](GtkClipboard*, const gchar* text, gpointer data) {
            std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
            (*reply)(text != nullptr ? Json(text) : Json());
        },
        new Reply(std::move(reply)));
}

} // namespace shell
