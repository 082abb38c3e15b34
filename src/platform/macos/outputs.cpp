/*
 * Lists screens and audio outputs on macOS through programs: a JavaScript for Automation script
 * run by osascript prints the NSScreen names as a JSON array, and system_profiler's audio report
 * in JSON gives the devices. A program that fails leaves its list untouched.
 */
#include "platform/outputs.hpp"

#include "platform/process.hpp"
#include "platform/programs.hpp"

namespace platform {

Outputs list_outputs_host() {
    Outputs outputs;
    const std::string script = "ObjC.import('AppKit'); JSON.stringify($.NSScreen.screens.js.map("
                               "s => s.localizedName.js))";
    if (const auto text = command_stdout(
            Command(std::string(programs().osascript), {"-l", "JavaScript", "-e", script})))
        outputs.screens = screens_from_json_list(*text);
    if (const auto text = command_stdout(
            Command(std::string(programs().system_profiler), {"SPAudioDataType", "-json"})))
        outputs.audioOutputs = audio_from_system_profiler(*text);
    return outputs;
}

} // namespace platform
