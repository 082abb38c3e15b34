/*
 * Turns the text that listing programs print into lists of screen and audio output names, and
 * packs an Outputs into JSON. Each parser returns an empty list when the text is not in the shape
 * it expects and skips entries without a usable name; the audio parsers keep each name once, in
 * first-seen order, while the screen parsers keep duplicates.
 */
#include "platform/outputs.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <sstream>

namespace platform {

namespace {

// A linear search keeps the first occurrence and its position.
void add_once(std::vector<std::string>& list, std::string name) {
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(std::move(name));
}

} // namespace

Json to_json(const Outputs& outputs) {
    return Json{{"screens", outputs.screens}, {"audioOutputs", outputs.audioOutputs}};
}

std::vector<std::string> screens_from_xrandr(std::string_view text) {
    // "Monitors: 2", then one line per monitor in order:
    // " 0: +*HDMI-1 1920/527x1080/296+0+0  HDMI-1"; the name after "+" and "*".
    std::vector<std::string> screens;
    std::istringstream lines{std::string(text)};
    std::string line;
    // Text whose first line is not the "Monitors:" header gives no screens.
    if (!std::getline(lines, line) || !line.starts_with("Monitors:"))
        return screens;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string index, name;
        // Lines whose first word does not end in ":" are skipped; a name made only of "+" and "*"
        // is dropped.
        if (!(words >> index >> name) || !index.ends_with(':'))
            continue;
        const size_t start = name.find_first_not_of("+*");
        if (start != std::string::npos)
            screens.push_back(name.substr(start));
    }
    return screens;
}

std::vector<std::string> audio_from_pactl(std::string_view text) {
    std::vector<std::string> outputs;
    // pactl's JSON is an array of sink objects; each sink's string "description" is the name
    // shown.
    const auto parsed = parse_json(text, JsonKind::ProgramOutput);
    if (!parsed || !parsed->is_array())
        return outputs;
    for (const auto& sink : *parsed) {
        if (!sink.is_object())
            continue;
        const auto description = sink.find("description");
        if (description != sink.end() && description->is_string())
            add_once(outputs, description->get<std::string>());
    }
    return outputs;
}

std::vector<std::string> screens_from_json_list(std::string_view text) {
    std::vector<std::string> screens;
    // Trimmed first, since the program's output ends in a newline; one non-string element rejects
    // the whole list.
    const auto parsed = parse_json(trim(text), JsonKind::ProgramOutput);
    if (!parsed || !parsed->is_array() ||
        !std::all_of(parsed->begin(), parsed->end(), [](const Json& v) { return v.is_string(); }))
        return screens;
    for (const auto& name : *parsed)
        screens.push_back(name.get<std::string>());
    return screens;
}

std::vector<std::string> audio_from_system_profiler(std::string_view text) {
    std::vector<std::string> outputs;
    const auto parsed = parse_json(text, JsonKind::ProgramOutput);
    if (!parsed || !parsed->is_object())
        return outputs;
    // The report holds an SPAudioDataType array of groups, each with an "_items" array of devices;
    // only a device that has a coreaudio_device_output key, whatever its value, counts, named by
    // its string "_name".
    const auto groups = parsed->find("SPAudioDataType");
    if (groups == parsed->end() || !groups->is_array())
        return outputs;
    for (const auto& group : *groups) {
        if (!group.is_object())
            continue;
        const auto items = group.find("_items");
        if (items == group.end() || !items->is_array())
            continue;
        for (const auto& device : *items) {
            if (!device.is_object() || !device.contains("coreaudio_device_output"))
                continue;
            const auto name = device.find("_name");
            if (name != device.end() && name->is_string())
                add_once(outputs, name->get<std::string>());
        }
    }
    return outputs;
}

} // namespace platform
