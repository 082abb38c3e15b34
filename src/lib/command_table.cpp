#include "lib/command_table.hpp"

#include <stdexcept>

void CommandTable::add(CommandDef command) {
    if (find(command.name) != nullptr)
        throw std::logic_error("command registered twice: " + std::string(command.name));
    m_commands.push_back(std::move(command));
}

const CommandDef* CommandTable::find(std::string_view name) const {
    for (const auto& command : m_commands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

CommandTable build_command_table() {
    CommandTable table;
    add_core_commands(table);
    add_settings_commands(table);
    add_session_commands(table);
    add_prepare_commands(table);
    add_saves_commands(table);
    add_copy_commands(table);
    add_report_commands(table);
    add_content_commands(table);
    add_icons_commands(table);
    add_steam_commands(table);
    return table;
}
