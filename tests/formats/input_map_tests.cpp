// The input map text: what the reader takes from hand-written files, what the
// writer puts down, and that a written file reads back to what was written.
#include "formats/input_map.hpp"

#include <gtest/gtest.h>

using namespace input_map;

namespace {

// Text render writes at the top of every file, before any section; every expected rendering below
// starts with it.
const std::string kHeader =
    "# Vesperun recomp: controls, read by the game through PS3_INPUT_MAP.\n"
    "# Written by the launcher (Controls); hand edits are fine, but comments in\n"
    "# [keyboard], [mouse_buttons] and [controller] are not kept. A control left\n"
    "# out keeps its default, \"\" unbinds it. Names: README, \"Playing\".\n";

// Fills the aggregate in its field order: rest first, then the keyboard, mouse button and
// controller maps, then the mouse flag; fields not named here keep their defaults.
InputFile expect(Map keyboard, Map mouse_buttons = {}, Map controller = {}, std::string rest = "",
                 bool mouse = false) {
    return {std::move(rest), std::move(keyboard), std::move(mouse_buttons), std::move(controller),
            mouse};
}

} // namespace

TEST(InputMapParse, ReadsTheTolerantSubset) {
    struct Case {
        const char* name;
        std::string text;
        InputFile expected;
    };
    // A value in any form is split on commas into input names, and "none" is dropped from the
    // list, so "None, Q" leaves only Q while a bare none or "" leaves an empty list that unbinds.
    // The last cases check that a '[' line inside a multi-line string or an open array is text,
    // not a header. Unmanaged sections collect in rest with header spaces and trailing blank lines
    // trimmed and one blank line between sections; only a plain [Mouse] header, in any case, sets
    // the mouse flag.
    const std::vector<Case> cases = {
        {"section name in any case, comment after the value", "[Keyboard]\ncross = \"K\"  # jump\n",
         expect({{"cross", {"K"}}})},
        {"list, plain text and single quotes read the same; names keep their case",
         "[keys]\nl1 = [\"Middle\", \"Button4\"]\nr1 = \"Middle, Button4\"\nL2 = "
         "'middle,button4'\n",
         expect({{"l1", {"Middle", "Button4"}},
                 {"l2", {"middle", "button4"}},
                 {"r1", {"Middle", "Button4"}}})},
        {"none and empty text unbind",
         "[keyboard]\nsquare = none\ncross = \"\"\ncircle = \"None, Q\"\n",
         expect({{"circle", {"Q"}}, {"cross", {}}, {"square", {}}})},
        {"aliases of the three sections, CRLF line ends, a later entry wins",
         "[mouse.buttons]\r\nr1 = \"Left\"\r\nr1 = \"Right\"\r\n[ Pad ]\r\nstart = \"start\"\r\n"
         "[gamepad]\r\nselect = \"back\"\r\n",
         expect({}, {{"r1", {"Right"}}}, {{"select", {"back"}}, {"start", {"start"}}})},
        {"lines before the first header, and lines without '=', are dropped",
         "cross = \"X\"\n# header\n[keyboard]\njust words\n; note\n\ncross = \"Space\"\n",
         expect({{"cross", {"Space"}}})},
        {"a '#' or ';' inside quotes is no comment",
         "[keyboard]\ncross = \"Semi;colon#hash\" ; real comment\n",
         expect({{"cross", {"Semi;colon#hash"}}})},
        {"a control name that could not be written back is dropped",
         "[keyboard]\n = \"K\"\n\"a b\" = \"K\"\n\"[x\" = \"K\"\nguide = \"G\"\n",
         expect({{"guide", {"G"}}})},
        {"unmanaged sections keep every line, a blank line between them, the mouse flag",
         "[keyboard]\ncross = \"K\"\n[Mouse]   \nsensitivity = 2 # fast\n[extra]\n# c\n\n\n",
         expect({{"cross", {"K"}}}, {}, {}, "[Mouse]\nsensitivity = 2 # fast\n\n[extra]\n# c\n",
                true)},
        {"a header in a comment or a dotted name is not the mouse section",
         "# [mouse]\n[mouse.extra]\nx = 1\n", expect({}, {}, {}, "[mouse.extra]\nx = 1\n")},
        {"a header without its ']' still names its section", "[keyboard\ncross = \"K\"\n",
         expect({{"cross", {"K"}}})},
        {"arrays over several lines, with trailing commas and comments",
         "[keyboard]\ncross = [\n    \"Space\",\n    \"Return\", # jump [x]\n]\ncircle = [ # back\n"
         "  'Escape'\n  ,\n]\n[controller]\nstart = [\n]\n",
         expect({{"circle", {"Escape"}}, {"cross", {"Space", "Return"}}}, {}, {{"start", {}}})},
        {"multi-line strings as values",
         "[keyboard]\ncross = \"\"\"\nSpace, Return\"\"\"\nl1 = '''Q'''\n",
         expect({{"cross", {"Space", "Return"}}, {"l1", {"Q"}}})},
        {"headers and comments inside multi-line strings and arrays are text",
         "[notes]\na = \"\"\"\n[keyboard]\ncross = \"K\" \\\"\"\"\n# kept \"\"\"\"\"\nb = "
         "'''\n[pad]   \n'''\n"
         "c = [\n  [1, 2],\n  [\n    3,\n  ],\n]\n[keyboard]\ncross = \"Space\"\n",
         expect(
             {{"cross", {"Space"}}}, {}, {},
             "[notes]\na = \"\"\"\n[keyboard]\ncross = \"K\" \\\"\"\"\n# kept \"\"\"\"\"\nb = '''\n"
             "[pad]   \n'''\nc = [\n  [1, 2],\n  [\n    3,\n  ],\n]\n")},
        {"a quoted header names its section; an array of tables is never one",
         "[\"keyboard\"]\ncross = \"K\"\n[[controller]]\nstart = \"S\"\n",
         expect({{"cross", {"K"}}}, {}, {}, "[[controller]]\nstart = \"S\"\n")},
    };
    // Each field is compared on its own, so a failure names the part that differs and the case.
    for (const auto& c : cases) {
        const InputFile file = parse(c.text);
        EXPECT_EQ(file.keyboard, c.expected.keyboard) << c.name;
        EXPECT_EQ(file.mouse_buttons, c.expected.mouse_buttons) << c.name;
        EXPECT_EQ(file.controller, c.expected.controller) << c.name;
        EXPECT_EQ(file.rest, c.expected.rest) << c.name;
        EXPECT_EQ(file.mouse, c.expected.mouse) << c.name;
    }
}

// Values before the first section stay, above the sections the writer puts
// down; those that would define one of its sections again do not.
TEST(InputMapParse, ValuesBeforeTheFirstSectionAreKeptUnlessTheyAreTheMaps) {
    // Dotted or quoted keys that reach a managed section (keyboard.cross, "pad", Mouse.Buttons.r1)
    // are dropped whatever their case; mouse.speed stays because mouse is not one of the three
    // maps, and the comment line does not reach top.
    const InputFile file = parse("# mine\nversion = 2\nkeyboard.cross = \"K\"\n\"pad\" = {}\n"
                                 "Mouse.Buttons.r1 = \"L\"\nmouse.speed = 3\nlist = [\n  1,\n]\n"
                                 "[keyboard]\ncross = \"Space\"\n");
    EXPECT_EQ(file.top, "version = 2\nmouse.speed = 3\nlist = [\n  1,\n]\n");
    EXPECT_EQ(file.keyboard, (Map{{"cross", {"Space"}}}));
    // Top follows the header directly, a blank line comes before each managed section, and the
    // [keyboard] entry from the body replaces nothing in top.
    EXPECT_EQ(render(file), kHeader + "version = 2\nmouse.speed = 3\nlist = [\n  1,\n]\n"
                                      "\n[keyboard]\ncross    = \"Space\"\n");
}

// Entries come out in a fixed order of known controls, not as given or alphabetically: guide went
// in first and comes out last, after the unknown long name.
TEST(InputMapRender, WritesManagedSectionsInFixedOrderThenTheRest) {
    InputFile file;
    file.keyboard = {{"guide", {"G"}}, {"cross", {"Space"}}, {"start", {"Return", "KeypadEnter"}},
                     {"square", {}},   {"ls_right", {"D"}},  {"a_long_control_name", {"X"}}};
    file.controller = {{"cross", {"a"}}};
    file.rest = "[Mouse]\nsensitivity = 2 # fast\n\n\n";
    // Names are padded to 8 columns before " = ", so "cross" gets four spaces and "ls_right" none;
    // a longer name is not cut and takes one space. A list is joined with ", ", an empty one
    // writes "", and rest loses its trailing blank lines.
    EXPECT_EQ(render(file), kHeader + "\n[keyboard]\n"
                                      "cross    = \"Space\"\n"
                                      "square   = \"\"\n"
                                      "start    = \"Return, KeypadEnter\"\n"
                                      "ls_right = \"D\"\n"
                                      "a_long_control_name = \"X\"\n"
                                      "guide    = \"G\"\n"
                                      "\n[controller]\n"
                                      "cross    = \"a\"\n"
                                      "\n[Mouse]\nsensitivity = 2 # fast\n");

    // Empty managed sections are left out, header and all; a blank rest too.
    EXPECT_EQ(render(InputFile{"\n  \n", {}, {}, {}, false}), kHeader);
}

// Written once, a file reads back to what was written and writes the same
// text again.
TEST(InputMapRender, OneRoundMakesTheTextStable) {
    // Damaged texts are included on purpose: an unclosed quote, an empty value, doubled commas,
    // sections without lines, an empty file, and an array that never closes.
    const std::vector<std::string> files = {
        "[Keyboard]\ncross = \"K\"  # jump\n[mouse]\nsensitivity = 2 # fast\n",
        "top comment\n[extra]\n\n\nx=1   \n[keys]\nL1 = ['a', \"b\"] ; c\n[pad]\nstart=\n[other]\n "
        " y\n",
        "[keyboard]\ncross = \"unclosed # inside\n[controller]\ncross = "
        "none\r\n[Mouse.Buttons]\nr1=Left,,Right\n",
        "[a]\n[b]\n[keyboard]\n[c]\n\n\n\n[d]",
        "",
        // An array left open runs into the next line; the input it would make
        // holds a line break and a backslash, which no one-line string keeps.
        "[Keyboard]\ncross = \"K\"\n1 = [\"Midkues\\\x18sp\n[kpn+",
    };
    for (const auto& text : files) {
        const InputFile first = parse(text);
        const std::string once = render(first);
        const InputFile again = parse(once);
        // The parsed value must survive render and parse unchanged, and the second rendering must
        // equal the first, character for character.
        EXPECT_EQ(again, first) << text;
        EXPECT_EQ(render(again), once) << text;
    }
}

TEST(InputMapValidate, NamesTheFirstOffenderQuoted) {
    const std::string long_name(33, 'x');
    // An input name of 32 characters passes and 33 fail; a control name that is empty or holds '-'
    // is refused.
    const std::vector<std::pair<Bindings, std::optional<std::string>>> cases = {
        {Bindings{
             {{"cross", {"Space"}}, {"guide", {}}}, {{"r1", {"Left"}}}, {{"l1", {"leftshoulder"}}}},
         std::nullopt},
        {Bindings{{{"a-b", {"K"}}}, {}, {}}, "\"a-b\": not a control name"},
        {Bindings{{}, {{"r1", {long_name}}}, {}}, "\"" + long_name + "\": not an input name"},
        {Bindings{{}, {}, {{"cross", {std::string(32, 'y')}}, {"", {}}}},
         "\"\": not a control name"},
        {Bindings{{{"cross", {"say \"hi\"\\\n"}}}, {}, {}},
         "\"say \\\"hi\\\"\\\\\\n\": not an input name"},
        {Bindings{{{"cross", {"tab\tbell\x07"}}}, {}, {}},
         "\"tab\\tbell\\u{7}\": not an input name"},
    };
    for (const auto& [bindings, error] : cases)
        EXPECT_EQ(validate(bindings), error) << (error ? *error : "valid");
}
