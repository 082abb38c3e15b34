#pragma once
// The machine's screens and audio outputs, for the screen and audio device selects.
#include "app/json.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Outputs {
    std::vector<std::string> screens;      ///< in the system's order
    std::vector<std::string> audioOutputs; ///< devices that can play sound, each once
};

Json to_json(const Outputs& outputs);

/// Asks the system; a source that fails gives an empty list.
Outputs list_outputs_host();

// Readers of the programs' output; anything unexpected gives an empty list.

/// Screen names from `xrandr --listmonitors`.
std::vector<std::string> screens_from_xrandr(std::string_view text);
/// The `description` of each sink in `pactl -f json list sinks`, each once.
std::vector<std::string> audio_from_pactl(std::string_view text);
/// A JSON list of texts (the AppKit script's answer).
std::vector<std::string> screens_from_json_list(std::string_view text);
/// Output devices in `system_profiler SPAudioDataType -json`, each once.
std::vector<std::string> audio_from_system_profiler(std::string_view text);

} // namespace platform
