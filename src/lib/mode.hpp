#pragma once
// The program's mode, decided from its command line before anything else.
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// Status prints what the Home page would show as JSON and ends: a way for
/// scripts and tests to ask an installed launcher about itself.
enum class ModeKind { Window, Prepare, Play, Status };

struct Mode {
    ModeKind kind = ModeKind::Window;
    std::optional<std::string> game; ///< the `--game` folder, when one was given
};

/// `args` starts with the program name, which never counts; `recomplauncher`
/// is the environment variable's value when it is set.
Mode decide_mode(std::span<const std::string> args, std::optional<std::string_view> recomplauncher);

/// Whether some argument after the program name is exactly `flag`.
bool has_flag(std::span<const std::string> args, std::string_view flag);
