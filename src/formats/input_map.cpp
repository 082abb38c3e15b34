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

// Reads a file line by line, knowing what each line continues: a value
// may run over several lines as an array or a multi-line string ("""…""" or
// '''…'''), and inside those a "[" starts no section and a "#" no comment.
class Scanner {
  public:
    /// The part of the line before its comment: "#" or ";" outside a
    /// string, where a one-line string opened by " or ' closes with the same
    /// character or the line.
    std::string meaningful(std::string_view line);
    /// Whether the value goes on onto the next line.
    bool open() const { return m_state != State::Plain || m_depth > 0; }

  private:
    enum class State { Plain, MultiBasic, MultiLiteral };

    // Copies a multi-line string's text from `at`; gives where it stopped.
    size_t in_multi(std::string_view line, size_t at, std::string& out);
    static size_t in_string(std::string_view line, size_t at, std::string& out);

    State m_state = State::Plain;
    int m_depth = 0;
};

size_t Scanner::in_multi(std::string_view line, size_t at, std::string& out) {
    const char quote = m_state == State::MultiBasic ? '"' : '\'';
    while (at < line.size()) {
        const char c = line[at];
        if (c == '\\' && m_state == State::MultiBasic) {
            out.append(line.substr(at, 2));
            at += 2;
            continue;
        }
        if (c != quote) {
            out += c;
            ++at;
            continue;
        }
        // Up to two quotes may stand right before the closing three.
        size_t run = 0;
        while (at + run < line.size() && line[at + run] == quote && run < 5)
            ++run;
        out.append(line.substr(at, run));
        at += run;
        if (run >= 3) {
            m_state = State::Plain;
            return at;
        }
    }
    return at;
}

size_t Scanner::in_string(std::string_view line, size_t at, std::string& out) {
    const char quote = line[at];
    out += quote;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        out += c;
        if (c == '\\' && quote == '"' && at + 1 < line.size()) {
            out += line[++at];
            continue;
        }
        if (c == quote)
            return at + 1;
    }
    return at;
}

std::string Scanner::meaningful(std::string_view line) {
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
        if (m_state != State::Plain) {
            at = in_multi(line, at, out);
            continue;
        }
        const std::string_view here = line.substr(at);
        if (here.starts_with("\"\"\"") || here.starts_with("'''")) {
            m_state = here[0] == '"' ? State::MultiBasic : State::MultiLiteral;
            out.append(here.substr(0, 3));
            at += 3;
            continue;
        }
        const char c = line[at];
        if (c == '"' || c == '\'') {
            at = in_string(line, at, out);
            continue;
        }
        if (c == '#' || c == ';')
            break;
        if (c == '[')
            ++m_depth;
        else if (c == ']' && m_depth > 0)
            --m_depth;
        out += c;
        ++at;
    }
    return out;
}

// A section header's name: the dotted key between the brackets with its
// parts unquoted, in lower case ("[ Pad ]" and "[\"pad\"]" are "pad").
std::string header_name(std::string_view meant) {
    const bool array = meant.starts_with("[[");
    meant.remove_prefix(array ? 2 : 1);
    const size_t close = meant.find(array ? "]]" : "]");
    std::string name;
    for (std::string_view part : split(meant.substr(0, close), '.')) {
        part = trim(part);
        if (part.size() >= 2 && (part.front() == '"' || part.front() == '\'') &&
            part.back() == part.front())
            part = part.substr(1, part.size() - 2);
        name += (name.empty() ? "" : ".") + ascii_lower(part);
    }
    return name;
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

// Whether an input name can be written back in a one-line string as it is:
// no control character (a line break from an array left open runs into the
// next line) and no backslash (it would start an escape). Input names are
// words such as "Space" or "Button 3".
bool plain_input(std::string_view input) {
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\')
            return false;
    }
    return true;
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
        if (piece.empty() || ascii_lower(piece) == "none" || !plain_input(piece))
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
            return in_quotes(control) + ": not a control name";
        for (const auto& input : inputs) {
            if (!valid_name(input))
                return in_quotes(input) + ": not an input name";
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

namespace {

// One entry of the file: its lines as written (without their line ends) and
// its text without comments, the lines joined by "\n".
struct Logical {
    std::vector<std::string_view> lines;
    std::string meant;
};

// The lines of the text grouped into entries: a header is one line, a value
// takes every line it runs over.
std::vector<Logical> logical_lines(std::string_view text) {
    std::vector<Logical> out;
    Scanner scanner;
    for (std::string_view line : split(text, '\n')) {
        // Line ends of the other systems: every "\r" before the "\n" goes,
        // so the text read from what is written is the same again.
        while (line.ends_with('\r'))
            line.remove_suffix(1);
        const bool goes_on = scanner.open() && !out.empty();
        if (!goes_on && trim(line).starts_with('[')) {
            // A header holds no value: it never runs on.
            out.push_back({{line}, std::string(Scanner().meaningful(line))});
            continue;
        }
        std::string meant = scanner.meaningful(line);
        if (goes_on) {
            out.back().lines.push_back(line);
            out.back().meant.append("\n").append(meant);
            continue;
        }
        out.push_back({{line}, std::move(meant)});
    }
    return out;
}

// The key of a "key = value" text (all of it when there is no "=").
std::string key_of(std::string_view meant) {
    return std::string(trim(meant.substr(0, meant.find('='))));
}

// Whether a key before the first section names one of the three maps or
// something inside one: kept, it would define a table the writer's own
// sections define again.
bool reaches_maps(const std::string& key) {
    const std::string name = header_name("[" + key + "]");
    for (size_t dot = name.find('.');; dot = name.find('.', dot + 1)) {
        if (section_named(name.substr(0, dot)) != Section::Unmanaged)
            return true;
        if (dot == std::string::npos)
            return false;
    }
}

// The lines of an entry the launcher does not manage, as written; only the
// end of its last line, which lies outside any string, is trimmed.
void keep(std::string& rest, const Logical& entry) {
    for (size_t i = 0; i + 1 < entry.lines.size(); ++i)
        rest.append(entry.lines[i]).append("\n");
    rest.append(trim_end(entry.lines.back())).append("\n");
}

} // namespace

InputFile parse(std::string_view text) {
    InputFile file;
    Section section = Section::BeforeFirst;
    for (const Logical& entry : logical_lines(text)) {
        const std::string_view meant = trim(entry.meant);
        if (entry.lines.size() == 1 && meant.starts_with('[')) {
            const std::string name = header_name(meant);
            // An array of tables is never one of the three maps.
            section = meant.starts_with("[[") ? Section::Unmanaged : section_named(name);
            if (section != Section::Unmanaged)
                continue;
            if (name == "mouse")
                file.mouse = true;
            if (!file.rest.empty() && !ends_with_empty_line(file.rest))
                file.rest += '\n';
            keep(file.rest, entry);
            continue;
        }
        switch (section) {
        case Section::BeforeFirst:
            if (!meant.empty() && !reaches_maps(key_of(meant)))
                keep(file.top, entry);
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
            keep(file.rest, entry);
            break;
        }
    }
    // Blank lines at the end are no one's: a string left open at the end of
    // the file takes them in, and each save would add one more.
    while (file.top.ends_with("\n\n"))
        file.top.pop_back();
    // The rest as it is written back: without white space at its end.
    const std::string_view rest = trim_end(file.rest);
    file.rest = rest.empty() ? std::string() : std::string(rest) + "\n";
    return file;
}

std::string render(const InputFile& file) {
    std::string out(kHeader);
    out += file.top;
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
