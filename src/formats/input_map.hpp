#pragma once
// The input map file (input.toml): which keyboard keys, mouse buttons and
// controller buttons drive each PlayStation 3 control. The game reads it; the
// launcher writes its three sections and keeps every other section, with its
// comments, as the user wrote it.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace input_map {

/// Control name → input names, ordered by control name (byte order).
using Map = std::map<std::string, std::vector<std::string>>;

/// The three maps the page edits.
struct Bindings {
    Map keyboard;
    Map mouseButtons;
    Map controller;
    bool operator==(const Bindings&) const = default;
};

/// A parsed file.
struct InputFile {
    /// The sections the launcher does not manage, line by line, each line ending in "\n".
    std::string rest;
    Map keyboard;
    Map mouse_buttons;
    Map controller;
    /// The file has a section named mouse (any letter case); it is kept in `rest`.
    bool mouse = false;
    /// The values before the first section, each ending in "\n", without the
    /// comments there (the header the writer puts down stands in their place)
    /// and without dotted keys into the three maps.
    std::string top;
    bool operator==(const InputFile&) const = default;
};

/// The 24 controls, in the order the file lists them.
inline constexpr std::array<std::string_view, 24> kControls = {
    "cross", "circle",  "square",  "triangle", "l1",    "r1",      "l2",      "r2",
    "l3",    "r3",      "start",   "select",   "up",    "down",    "left",    "right",
    "ls_up", "ls_down", "ls_left", "ls_right", "rs_up", "rs_down", "rs_left", "rs_right",
};

/// 1 to 32 characters, each an ASCII letter, digit or "_".
bool valid_name(std::string_view name);

/// Reads the file's text; never fails. An entry whose control name could
/// never be written back (an invalid name) is left out.
InputFile parse(std::string_view text);

/// The file's text: the header, `top`, the non-empty managed sections, then `rest`.
std::string render(const InputFile& file);

/// The first invalid control or input name as `"name": not a control name`
/// or `"name": not an input name`; nothing when all are valid.
std::optional<std::string> validate(const Bindings& bindings);

} // namespace input_map
