/*
 * Keeps the commands the page may call in one list looked up by name, and builds the full table by
 * letting each subsystem add its rows in a fixed order.
 */
#include "lib/command_table.hpp"

#include "app/text.hpp"

#include <iostream>
#include <stdexcept>

void CommandTable::add(CommandDef command) {
    // Names must be unique; since find returns the first match, a second row with the same name
    // would otherwise never be reached.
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

void tell_kept_aside(AppHandle& app, const std::filesystem::path& file,
                     const std::filesystem::path& kept) {
    // The same notice goes to standard error and, as an event, to the page.
    std::cerr << "[launcher] " << path_text(file) << " could not be read; it was kept as "
              << path_text(kept) << " before the save\n";
    app.events.emit("file-kept-aside", Json{{"file", path_text(file)}, {"kept", path_text(kept)}});
}

CommandTable build_command_table() {
    CommandTable table;
    // Because add throws on a repeated name, two blocks registering one name make the whole build
    // throw.
    add_core_commands(table);
    add_settings_commands(table);
    add_session_commands(table);
    add_prepare_commands(table);
    add_saves_commands(table);
    add_copy_commands(table);
    add_report_commands(table);
    add_content_commands(table);
    add_icons_commands(table);
    add_update_commands(table);
    add_steam_commands(table);
    return table;
}
