#pragma once
// The game's options as environment variables, and the command that starts it.
#include "platform/process.hpp"
#include "settings/extra_env.hpp"
#include "settings/locations.hpp"
#include "settings/settings.hpp"

#include <optional>
#include <string>

/// What the launch environment needs to know of the input map file.
struct InputEnv {
    std::optional<std::string> path; ///< the file, when it can be read
    bool mouse = false;              ///< it has a [mouse] section
};

/// The input map file in the data root `data`, read with the input map parser.
InputEnv input_env(const std::filesystem::path& data);

/// The ordered (name, value) pairs the game gets; a later pair replaces an
/// earlier one of the same name. Texture packs live in the data root `data`.
EnvPairs launch_env(const Settings& s, const InstallInfo& install, const InputEnv& input,
                    const std::filesystem::path& data);

/// The port's start script under /bin/sh with the launch environment.
struct GameCommand {
    platform::Command command;
    EnvPairs env;
};
GameCommand run_sh_command(const Settings& s, const InstallInfo& install,
                           const std::filesystem::path& data);

/// The one-line shell form of the launch for the page's preview.
Result<std::string> launch_preview(const Settings& s, const std::filesystem::path& data);

/// A real with exactly two decimals ("0.80", "-0.25").
std::string two_decimals(float value);
/// A valid WIDTHxHEIGHT window size.
bool valid_window_size(std::string_view size);
/// The render scale variable's value for a setting, when it gives one.
std::optional<std::string> res_scale_value(std::string_view setting);
