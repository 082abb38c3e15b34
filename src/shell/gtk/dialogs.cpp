// Native dialogs and the clipboard, called by the page like commands.
#include "shell/gtk/shell.hpp"

#include <vector>

namespace shell {
namespace {

std::string text_arg(const Json& args, const char* name) {
    auto it = args.find(name);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool bool_arg(const Json& args, const char* name) {
    auto it = args.find(name);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

void add_filters(GtkFileChooser* chooser, const Json& args) {
    auto it = args.find("filters");
    if (it == args.end() || !it->is_array())
        return;
    for (const auto& f : *it) {
        if (!f.is_object())
            continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.value("name", "").c_str());
        for (const auto& ext : f.value("extensions", Json::array())) {
            if (ext.is_string())
                gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// The default path: a folder to start in, or a file name to suggest.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
    if (path.empty())
        return;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    gchar* folder = g_path_get_dirname(path.c_str());
    gchar* base = g_path_get_basename(path.c_str());
    if (g_file_test(folder, G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(chooser, folder);
    if (saving)
        gtk_file_chooser_set_current_name(chooser, base);
    else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        gtk_file_chooser_set_filename(chooser, path.c_str());
    g_free(folder);
    g_free(base);
}

Json chosen_files(GtkFileChooser* chooser, bool multiple) {
    if (!multiple) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        Json out = name ? Json(name) : Json();
        g_free(name);
        return out;
    }
    Json out = Json::array();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* n = names; n != nullptr; n = n->next) {
        out.push_back(static_cast<const char*>(n->data));
        g_free(n->data);
    }
    g_slist_free(names);
    return out;
}

Json open_dialog(GtkWindow* parent, const Json& args) {
    const bool directory = bool_arg(args, "directory");
    const bool multiple = bool_arg(args, "multiple");
    std::string title = text_arg(args, "title");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), parent,
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    add_filters(chooser, args);
    apply_default_path(chooser, text_arg(args, "defaultPath"), false);
    Json out;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT)
        out = chosen_files(chooser, multiple);
    g_object_unref(dialog);
    return out;
}

Json save_dialog(GtkWindow* parent, const Json& args) {
    std::string title = text_arg(args, "title");
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), parent,
                                    GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, args);
    apply_default_path(chooser, text_arg(args, "defaultPath"), true);
    Json out;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT)
        out = chosen_files(chooser, false);
    g_object_unref(dialog);
    return out;
}

// A message box with the page's own button labels; answers the label pressed,
// or null when the box was closed without a button.
Json message_dialog(GtkWindow* parent, const Json& args) {
    const bool warning = text_arg(args, "kind") == "warning";
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, GTK_DIALOG_MODAL, warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
        GTK_BUTTONS_NONE, "%s", text_arg(args, "message").c_str());
    const std::string title = text_arg(args, "title");
    if (!title.empty())
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    std::vector<std::string> labels;
    for (const auto& b : args.value("buttons", Json::array())) {
        if (b.is_string())
            labels.push_back(b.get<std::string>());
    }
    if (labels.empty())
        labels.push_back("OK");
    for (size_t i = 0; i < labels.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(dialog), labels[i].c_str(), static_cast<gint>(i));
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response < 0 || static_cast<size_t>(response) >= labels.size())
        return nullptr;
    return labels[static_cast<size_t>(response)];
}

} // namespace

std::optional<Result<Json>> shell_command(GtkWindow* parent, const std::string& cmd,
                                          const Json& args) {
    if (cmd == "dialog_open")
        return open_dialog(parent, args);
    if (cmd == "dialog_save")
        return save_dialog(parent, args);
    if (cmd == "dialog_message")
        return message_dialog(parent, args);
    if (cmd == "clipboard_write") {
        const std::string text = text_arg(args, "text");
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                               static_cast<gint>(text.size()));
        return Json();
    }
    return std::nullopt;
}

} // namespace shell
