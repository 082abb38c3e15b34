#pragma once
// The shell commands of the test bridge: dialogs answer what a test queued
// before (null when nothing is queued), and the clipboard is a string.
#include "shell/shell_commands.hpp"

#include <deque>
#include <mutex>
#include <optional>
#include <string>

class BridgeShell final : public shell::ShellCommands {
  public:
    /// Queues the answer of the next dialog, whichever kind it is.
    void queue_dialog_answer(Json answer);

    void page_started(shell::Reply reply) override;
    void open_dialog(const shell::OpenDialogArgs& args, shell::Reply reply) override;
    void save_dialog(const shell::SaveDialogArgs& args, shell::Reply reply) override;
    void message_dialog(const shell::MessageDialogArgs& args, shell::Reply reply) override;
    void clipboard_write(const std::string& text, shell::Reply reply) override;
    void clipboard_read(shell::Reply reply) override;

  private:
    Json next_dialog_answer();

    std::mutex m_mutex;
    std::deque<Json> m_dialog_answers;
    std::optional<std::string> m_clipboard;
};
