#include "formats/input_map.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <cstdio>

namespace input_map {

namespace {

constexpr std::string_view kSpace = " \t\n\r\f\v";

constexpr std::string_view kHeader =
    "# Vesperun recomp: controls, read by the game through PS3_INPUT_MAP.\n"
    "# Written by the launcher (Controls); hand edits are fine, but comments in\n"
    "# [keyboard], [mouse_buttons] and [controller] are not kept. A control left\n"
    "# out keeps its default, \"\" unbinds it. Names: README, \"Playing\".\n";

// Control names are padded to this width so the "=" line up.
constexpr size_t kNameWidth = 8;

enum class Section { BeforeFirst, Keyboard, MouseButtons, Controller, Unmanaged };

std::string_view trim_end(std::string_view text) {
    const size_t last = text.find_last_not_of(kSpace);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

std::string without(std::string_view text, std::string_view dropped) {
    std::string out;
    for (char c : text) {
        if (dropped.find(c) == std::string_view::npos)
            out += c;
    }
    return out;
}

// The part of a line before its comment: "#" or ";" outside a quote, where a
// quote is opened by " or ' and closed by the same character.
std::string_view meaningful(std::string_view line) {
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '#' || c == ';') {
            return line.substr(0, i);
        }
    }
    return line;
}

Section section_named(std::string_view name) {
    if (name == "keys" || name == "keyboard")
        return Section::Keyboard;
    if (name == "mouse_buttons" || name == "mouse.buttons")
        return Section::MouseButtons;
    if (name == "pad" || name == "gamepad" || name == "controller")
        return Section::Controller;
    return Section::Unmanaged;
}

// "cross = "Space, Return"" → cross: [Space, Return]. Entries whose control
// name could not be written back as it was read are dropped.
void read_entry(Map& map, std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    std::string name = ascii_lower(trim(without(line.substr(0, eq), "\"'")));
    if (!valid_name(name))
        return;
    std::vector<std::string> inputs;
    const std::string values = without(line.substr(eq + 1), "\"'[]");
    for (std::string_view piece : split(values, ',')) {
        piece = trim(piece);
        if (piece.empty() || ascii_lower(piece) == "none")
            continue;
        inputs.emplace_back(piece);
    }
    map[std::move(name)] = std::move(inputs);
}

bool ends_with_empty_line(const std::string& rest) {
    return rest == "\n" || rest.ends_with("\n\n");
}

void write_entry(std::string& out, const std::string& name,
                 const std::vector<std::string>& inputs) {
    out += name;
    if (name.size() < kNameWidth)
        out.append(kNameWidth - name.size(), ' ');
    out += " = \"";
    for (size_t i = 0; i < inputs.size(); ++i)
        out += (i == 0 ? "" : ", ") + inputs[i];
    out += "\"\n";
}

void write_section(std::string& out, std::string_view title, const Map& map) {
    if (map.empty())
        return;
    out += "\n[";
    out += title;
    out += "]\n";
    // The controls the game knows in their fixed order, then any others.
    for (std::string_view control : kControls) {
        const auto found = map.find(std::string(control));
        if (found != map.end())
            write_entry(out, found->first, found->second);
    }
    for (const auto& [name, inputs] : map) {
        if (std::ranges::find(kControls, name) == kControls.end())
            write_entry(out, name, inputs);
    }
}

std::optional<std::string> first_invalid(const Map& map) {
    for (const auto& [control, inputs] : map) {
        if (!valid_name(control))
            return quoted_name(control) + ": not a control name";
        for (const auto& input : inputs) {
            if (!valid_name(input))
                return quoted_name(input) + ": not an input name";
        }
    }
    return std::nullopt;
}

} // namespace

bool valid_name(std::string_view name) {
    return !name.empty() && name.size() <= 32 && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::string quoted_name(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\0') {
            out += "\\0";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

InputFile parse(std::string_view text) {
    InputFile file;
    Section section = Section::BeforeFirst;
    for (std::string_view line : split(text, '\n')) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string_view meant = trim(meaningful(line));
        if (meant.starts_with('[')) {
            const size_t close = meant.find(']');
            const std::string name = ascii_lower(
                trim(meant.substr(1, close == std::string_view::npos ? close : close - 1)));
            section = section_named(name);
            if (section != Section::Unmanaged)
                continue;
            if (name == "mouse")
                file.mouse = true;
            if (!file.rest.empty() && !ends_with_empty_line(file.rest))
                file.rest += '\n';
            file.rest.append(trim_end(line)).append("\n");
            continue;
        }
        switch (section) {
        case Section::BeforeFirst:
            break;
        case Section::Keyboard:
            read_entry(file.keyboard, meant);
            break;
        case Section::MouseButtons:
            read_entry(file.mouse_buttons, meant);
            break;
        case Section::Controller:
            read_entry(file.controller, meant);
            break;
        case Section::Unmanaged:
            file.rest.append(trim_end(line)).append("\n");
            break;
        }
    }
    while (file.rest.ends_with("\n\n"))
        file.rest.pop_back();
    return file;
}

std::string render(const InputFile& file) {
    std::string out(kHeader);
    write_section(out, "keyboard", file.keyboard);
    write_section(out, "mouse_buttons", file.mouse_buttons);
    write_section(out, "controller", file.controller);
    const std::string_view rest = trim_end(file.rest);
    if (!rest.empty()) {
        out += '\n';
        out += rest;
        out += '\n';
    }
    return out;
}

std::optional<std::string> validate(const Bindings& bindings) {
    for (const Map* map : {&bindings.keyboard, &bindings.mouseButtons, &bindings.controller}) {
        if (auto error = first_invalid(*map))
            return error;
    }
    return std::nullopt;
}

} // namespace input_map
