#pragma once
// The shell's own commands. The page calls them like the core's commands, but
// whatever hosts the page answers them itself: native dialogs, the clipboard,
// and the signal that the page has started. Every host (the GTK window, the
// macOS window, the test bridge) implements `ShellCommands`;
// `dispatch_shell_command` decodes a call's arguments in one place, runs it
// on the host and sees that it is answered exactly once. Names outside
// `kShellCommandNames` belong to the core's command table.
#include "app/json.hpp"
#include "app/result.hpp"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

/// Every shell command, by the name the page calls it.
inline constexpr std::array<std::string_view, 6> kShellCommandNames = {
    "page_started",   "dialog_open",     "dialog_save",
    "dialog_message", "clipboard_write", "clipboard_read",
};

/// True when `name` is answered by the shell rather than by the core.
bool is_shell_command(std::string_view name);

/// Answers one call with its value or its error text; may be called later,
/// from another turn of the host's loop.
using Reply = std::function<void(Result<Json>)>;

/// A file type offered by a file dialog: {"name": "Zip", "extensions": ["zip"]}.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; ///< without the dot
};

/// What `dialog_open` asks for.
struct OpenDialogArgs {
    bool directory = false; ///< choose a folder instead of files
    bool multiple = false;  ///< answer a list of paths
    std::vector<FileFilter> filters;
    std::string title;        ///< empty: the system's own title
    std::string default_path; ///< a folder to start in, or a file to select; may be empty
    std::string lang;         ///< the page's language ("pt-BR", "en"); empty: the system's words
};

/// What `dialog_save` asks for.
struct SaveDialogArgs {
    std::vector<FileFilter> filters;
    std::string title;        ///< empty: the system's own title
    std::string default_path; ///< a folder to start in, or a file name to suggest; may be empty
    std::string lang;         ///< the page's language ("pt-BR", "en"); empty: the system's words
};

enum class MessageKind { Info, Warning };

/// What `dialog_message` asks for.
struct MessageDialogArgs {
    std::string message;
    std::string title;
    MessageKind kind = MessageKind::Info;
    std::vector<std::string> buttons; ///< labels in order; never empty
    std::string lang; ///< the page's language: the standard labels (Yes, No, OK) are shown in it
};

/// The button that Return presses and that has the focus: in a warning, the
/// one that changes nothing ("No") when there is one, so a key pressed by
/// habit never deletes or replaces anything; else the first.
size_t default_button(const MessageDialogArgs& args);

/// What a host does for the shell commands. Each function answers through
/// `reply` exactly once, now or later.
class ShellCommands {
  public:
    virtual ~ShellCommands() = default;

    /// The page has finished starting; answers null.
    virtual void page_started(Reply reply) = 0;
    /// Answers the chosen path, a list of paths when `multiple`, or null when cancelled.
    virtual void open_dialog(const OpenDialogArgs& args, Reply reply) = 0;
    /// Answers the chosen path, or null when cancelled.
    virtual void save_dialog(const SaveDialogArgs& args, Reply reply) = 0;
    /// Answers the label of the button pressed, or null when closed without one.
    virtual void message_dialog(const MessageDialogArgs& args, Reply reply) = 0;
    /// Puts text on the clipboard; answers null.
    virtual void clipboard_write(const std::string& text, Reply reply) = 0;
    /// Answers the clipboard's text, or null when it holds none.
    virtual void clipboard_read(Reply reply) = 0;
};

/// Runs the shell command `name` on `host` and answers through `reply`
/// exactly once, argument errors included; a host that drops its reply
/// answers with an error. False, and `reply` untouched, when `name` is not a
/// shell command.
bool dispatch_shell_command(ShellCommands& host, std::string_view name, const Json& args,
                            Reply reply);

} // namespace shell
