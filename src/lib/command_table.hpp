#pragma once
// The commands the page may call: name, thread class, handler.
#include "app/app.hpp"
#include "app/json.hpp"
#include "app/result.hpp"
#include "lib/args.hpp"

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

/// Where a command runs.
enum class Runs {
    Ordered,  ///< one after another on a thread of their own, never the window's; short work only
    Worker,   ///< on the worker pool
    Blocking, ///< a worker command whose slow part needs a blocking-task thread
};

using CommandHandler = std::function<Result<Json>(AppHandle& app, const Args& args)>;

struct CommandDef {
    std::string_view name;
    Runs runs;
    CommandHandler run;
};

class CommandTable {
  public:
    void add(CommandDef command);
    /// The command with exactly this name, or nothing.
    const CommandDef* find(std::string_view name) const;
    const std::vector<CommandDef>& all() const { return m_commands; }

  private:
    std::vector<CommandDef> m_commands;
};

/// Tells the page (event "file-kept-aside": {"file", "kept"}) and the log that
/// an unreadable file was kept aside before a save wrote over its name.
void tell_kept_aside(AppHandle& app, const std::filesystem::path& file,
                     const std::filesystem::path& kept);

/// The full table of this build, one block of rows per subsystem.
CommandTable build_command_table();

// Each subsystem's rows.
void add_core_commands(CommandTable& table);
void add_settings_commands(CommandTable& table);
void add_session_commands(CommandTable& table);
void add_prepare_commands(CommandTable& table);
void add_saves_commands(CommandTable& table);
void add_copy_commands(CommandTable& table);
void add_report_commands(CommandTable& table);
void add_content_commands(CommandTable& table);
void add_icons_commands(CommandTable& table);
void add_update_commands(CommandTable& table);
void add_steam_commands(CommandTable& table);
