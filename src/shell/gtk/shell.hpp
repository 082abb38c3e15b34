#pragma once
// The GTK/WebKitGTK window shell: internal pieces shared by its sources.
#include "app/json.hpp"
#include "app/result.hpp"
#include "shell/page_location.hpp"
#include "shell/shell_commands.hpp"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace shell {

/// Runs work on the GTK main loop; from the main thread itself too, later.
void post_to_main(std::function<void()> work);


/// Serves the embedded page under vesperun://app/.
void register_page_scheme(WebKitWebContext* context);

/// The shell commands in the window: native dialogs over the window and the
/// system clipboard. Dialogs are shown without a loop of their own; their
/// call is answered from the dialog's response, or with null when the dialog
/// goes away without one.
class GtkShellCommands final : public ShellCommands {
  public:
    /// `window` gives the dialogs' parent (may be null); `started` runs once
    /// the page has been told its start was seen.
    GtkShellCommands(std::function<GtkWindow*()> window, std::function<void()> started)
        : m_window(std::move(window)), m_started(std::move(started)) {}

    void page_started(Reply reply) override;
    void open_dialog(const OpenDialogArgs& args, Reply reply) override;
    void save_dialog(const SaveDialogArgs& args, Reply reply) override;
    void message_dialog(const MessageDialogArgs& args, Reply reply) override;
    void clipboard_write(const std::string& text, Reply reply) override;
    void clipboard_read(Reply reply) override;

  private:
    std::function<GtkWindow*()> m_window;
    std::function<void()> m_started;
};

} // namespace shell
