/*
 * Answers the shell's calls with no native UI. All three dialog kinds take their answers from one
 * shared FIFO that tests fill through queue_dialog_answer, and the clipboard is a remembered
 * optional string. One mutex guards both the queue and the clipboard, and every reply is made only
 * after that lock is released.
 */
#include "bridge_shell.hpp"

void BridgeShell::queue_dialog_answer(Json answer) {
    std::lock_guard guard(m_mutex);
    m_dialog_answers.push_back(std::move(answer));
}

Json BridgeShell::next_dialog_answer() {
    std::lock_guard guard(m_mutex);
    if (m_dialog_answers.empty())
        return nullptr;
    Json answer = std::move(m_dialog_answers.front());
    m_dialog_answers.pop_front();
    return answer;
}

void BridgeShell::page_started(shell::Reply reply) {
    reply(Json());
}

void BridgeShell::open_dialog(const shell::OpenDialogArgs&, shell::Reply reply) {
    reply(next_dialog_answer());
}

void BridgeShell::save_dialog(const shell::SaveDialogArgs&, shell::Reply reply) {
    reply(next_dialog_answer());
}

void BridgeShell::message_dialog(const shell::MessageDialogArgs&, shell::Reply reply) {
    reply(next_dialog_answer());
}

void BridgeShell::clipboard_write(const std::string& text, shell::Reply reply) {
    {
        std::lock_guard guard(m_mutex);
        m_clipboard = text;
    }
    reply(Json());
}

void BridgeShell::clipboard_read(shell::Reply reply) {
    std::optional<std::string> text;
    {
        std::lock_guard guard(m_mutex);
        text = m_clipboard;
    }
    // Before any write the clipboard holds nothing, so the read replies with an empty Json instead
    // of a string.
    reply(text ? Json(*text) : Json());
}
