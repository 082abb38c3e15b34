// The native dialogs of the window shell, shown without a loop of their own.
#include "shell/gtk/shell.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace shell {
namespace {

// The words of a dialog's own buttons in the page's language; null leaves
// GTK's words (the system's language).
struct DialogWords {
    const char* open = nullptr;
    const char* select = nullptr;
    const char* save = nullptr;
    const char* cancel = nullptr;
};

DialogWords dialog_words(std::string_view lang) {
    if (lang == "pt-BR")
        return {"_Abrir", "_Selecionar", "_Salvar", "_Cancelar"};
    if (lang == "en")
        return {"_Open", "_Select", "_Save", "_Cancel"};
    return {};
}

// A message box's standard labels as the page's language writes them; the
// page is still answered the label it gave.
std::string shown_label(const std::string& label, std::string_view lang) {
    if (lang != "pt-BR")
        return label;
    if (label == "Yes")
        return "Sim";
    if (label == "No")
        return "Não";
    return label;
}

// A dialog's call, kept on the dialog object: answered once, by the response,
// or with null when the dialog object goes away without one.
struct PendingAnswer {
    Reply reply;
    bool multiple = false;           // a file dialog answers a list of paths
    std::vector<std::string> labels; // a message dialog's buttons, by response id

    PendingAnswer(Reply reply, bool multiple, std::vector<std::string> labels)
        : reply(std::move(reply)), multiple(multiple), labels(std::move(labels)) {}
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    ~PendingAnswer() { answer(Json()); }

    void answer(Result<Json> result) {
        if (reply)
            std::exchange(reply, nullptr)(std::move(result));
    }
};

PendingAnswer* attach_answer(gpointer dialog, Reply reply, bool multiple,
                             std::vector<std::string> labels = {}) {
    auto* kept = new PendingAnswer(std::move(reply), multiple, std::move(labels));
    g_object_set_data_full(G_OBJECT(dialog), "vesperun-answer", kept,
                           [](gpointer data) { delete static_cast<PendingAnswer*>(data); });
    return kept;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& each : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, each.name.c_str());
        for (const auto& extension : each.extensions)
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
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

void on_file_response(GtkNativeDialog* dialog, gint response, PendingAnswer* pending) {
    pending->answer(response == GTK_RESPONSE_ACCEPT
                        ? chosen_files(GTK_FILE_CHOOSER(dialog), pending->multiple)
                        : Json());
    // The reference taken when the dialog was made; the signal holds its own
    // until the handlers have run.
    g_object_unref(dialog);
}

// Shows a file dialog and returns at once; the response answers the call.
void show_file_dialog(GtkFileChooserNative* dialog, bool multiple, Reply reply) {
    PendingAnswer* pending = attach_answer(dialog, std::move(reply), multiple);
    g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void on_message_response(GtkDialog* dialog, gint response, PendingAnswer* pending) {
    const bool pressed = response >= 0 && static_cast<size_t>(response) < pending->labels.size();
    pending->answer(pressed ? Json(pending->labels[static_cast<size_t>(response)]) : Json());
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

const char* title_or_null(const std::string& title) {
    return title.empty() ? nullptr : title.c_str();
}

} // namespace

void GtkShellCommands::page_started(Reply reply) {
    reply(Json());
    m_started();
}

void GtkShellCommands::open_dialog(const OpenDialogArgs& args, Reply reply) {
    const DialogWords words = dialog_words(args.lang);
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title_or_null(args.title), m_window(),
        args.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        args.directory ? words.select : words.open, words.cancel);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, args.multiple);
    add_filters(chooser, args.filters);
    apply_default_path(chooser, args.default_path, false);
    show_file_dialog(dialog, args.multiple, std::move(reply));
}

void GtkShellCommands::save_dialog(const SaveDialogArgs& args, Reply reply) {
    const DialogWords words = dialog_words(args.lang);
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title_or_null(args.title), m_window(),
                                    GTK_FILE_CHOOSER_ACTION_SAVE, words.save, words.cancel);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, args.filters);
    apply_default_path(chooser, args.default_path, true);
    show_file_dialog(dialog, false, std::move(reply));
}

// A message box with the page's own button labels; answers the label pressed,
// or null when the box was closed without a button.
void GtkShellCommands::message_dialog(const MessageDialogArgs& args, Reply reply) {
    GtkWidget* dialog = gtk_message_dialog_new(
        m_window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        args.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
        GTK_BUTTONS_NONE, "%s", args.message.c_str());
    if (!args.title.empty())
        gtk_window_set_title(GTK_WINDOW(dialog), args.title.c_str());
    for (size_t i = 0; i < args.buttons.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(dialog), shown_label(args.buttons[i], args.lang).c_str(),
                              static_cast<gint>(i));
    const auto chosen = static_cast<gint>(default_button(args));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), chosen);
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), chosen))
        gtk_widget_grab_focus(button);
    PendingAnswer* pending = attach_answer(dialog, std::move(reply), false, args.buttons);
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
    // Destroyed with its window, or by anyone else, before a button: no label.
    g_signal_connect(
        dialog, "destroy",
        G_CALLBACK(+[](GtkWidget*, PendingAnswer* pending) { pending->answer(Json()); }), pending);
    gtk_widget_show(dialog);
}

} // namespace shell
