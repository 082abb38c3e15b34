#include "platform/outputs.hpp"

#include "platform/process.hpp"
#include "platform/programs.hpp"

namespace platform {

// The core links no GTK: xrandr lists the same monitors GDK does, in the same
// order, and PulseAudio (or PipeWire's pulse server) lists the sinks.
Outputs list_outputs_host() {
    Outputs outputs;
    if (const auto text =
            command_stdout(Command(std::string(programs().xrandr), {"--listmonitors"})))
        outputs.screens = screens_from_xrandr(*text);
    if (const auto text =
            command_stdout(Command(std::string(programs().pactl), {"-f", "json", "list", "sinks"})))
        outputs.audioOutputs = audio_from_pactl(*text);
    return outputs;
}

} // namespace platform
