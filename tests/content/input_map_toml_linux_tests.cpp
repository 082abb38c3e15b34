// Saving the bindings into an input map that other programs wrote: whatever a
// TOML reader (Python's tomllib) accepts before the save, it accepts after,
// with every table the launcher does not manage unchanged, and the bindings
// the launcher reads are the ones the file holds.
#include "content/input_map_file.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace input_map;
using namespace input_map_file;

namespace {

// Runs the Python reader on the given files and parses its stdout as JSON. The test reads elements
// 0 and 1 of the result, one per file, in the order given. A failed command gives nothing.
std::optional<Json> read_toml(const std::vector<fs::path>& files) {
    std::vector<std::string> args{std::string(VESPERUN_SOURCE_DIR) + "/tests/content/toml_read.py"};
    for (const auto& f : files)
        args.push_back(f.string());
    const auto out = platform::command_stdout(platform::Command("/usr/bin/python3", args));
    if (!out)
        return std::nullopt;
    return Json::parse(*out);
}

// The document without the three maps, under any of the names the launcher reads.
Json unmanaged(Json doc) {
    for (auto it = doc.begin(); it != doc.end();) {
        std::string key = it.key();
        // Keys are compared lowercased, so a table written as [Keyboard] is dropped just like
        // [keyboard].
        std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
        const bool managed = key == "keys" || key == "keyboard" || key == "mouse_buttons" ||
                             key == "pad" || key == "gamepad" || key == "controller";
        // erase returns the iterator after the removed key, so the loop steps forward itself only
        // when nothing was erased.
        it = managed ? doc.erase(it) : std::next(it);
    }
    return doc;
}

} // namespace

TEST(InputMapToml, SavesKeepWhatTomlReadersAcceptAndTheUsersTables) {
    struct Case {
        const char* style;
        std::string text;
        // The bindings get_input_map must read from the text before any save.
        Bindings held; // what the file binds
    };
    const std::vector<Case> cases = {
        {"inline arrays (toml, tomlkit)",
         "[keyboard]\ncross = [\"Space\", \"Return\"]\ncircle = [\"Escape\"]\n\n"
         "[mouse]\nsensitivity = 2.5\ninvert_y = false\n",
         {{{"circle", {"Escape"}}, {"cross", {"Space", "Return"}}}, {}, {}}},
        {"multi-line arrays with trailing commas and comments (tomli-w, taplo)",
         "title = \"mine\"\n\n[keyboard]\ncross = [\n    \"Space\",\n    \"Return\", # jump\n]\n"
         "circle = [\n    \"Escape\",\n]\n\n[controller]\nstart = [ # pause\n  \"start\",\n]\n"
         "\n[mouse]\nsensitivity = [\n  1.0,\n  2.0,\n]\n",
         {{{"circle", {"Escape"}}, {"cross", {"Space", "Return"}}}, {}, {{"start", {"start"}}}}},
        {"multi-line strings in a table of the user's",
         "[keyboard]\ncross = \"Space\"\n\n[notes]\ntext = \"\"\"\n[keyboard]\ncross = "
         "\"K\"\n\"\"\"\n"
         "raw = '''\n[controller]\n# not a comment\n'''\nafter = 1\n"
         "tricky = \"\"\"a \\\"\"\" b \\\n   c\"\"\"\"\"\n",
         {{{"cross", {"Space"}}}, {}, {}}},
        {"dotted keys and quoted keys in tables of the user's",
         "[mouse]\nsensitivity.x = 1.0\nsensitivity.y = 2.0\n\"quoted.key\" = \"v\"\n"
         "buttons.extra = true\n\n[keyboard]\ncross = \"Space\"\n\n[a.b]\nc.d = 'e # f'\n",
         {{{"cross", {"Space"}}}, {}, {}}},
        {"arrays of tables and nested arrays",
         "[[profiles]]\nname = \"a\"\nkeys = [\n  [\"x\", \"y\"],\n  [\n    \"z\",\n  ],\n]\n"
         "[[profiles]]\nname = \"b\"\n[keyboard]\ncross = \"K\"\n",
         {{{"cross", {"K"}}}, {}, {}}},
        {"values before the first table, CRLF line ends",
         "version = 2\r\nlist = [\r\n  1,\r\n]\r\n[Keyboard]\r\ncross = \"K\"\r\n[extra]\r\nx = "
         "1\r\n",
         {{{"cross", {"K"}}}, {}, {}}},
    };
    // One set of bindings is saved over every case. The empty l1 list checks that a control bound
    // to nothing survives the save and the read back.
    const Bindings saved{{{"cross", {"Space", "KeypadEnter"}}, {"l1", {}}},
                         {{"r1", {"Left"}}},
                         {{"start", {"start"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        TempDir root;
        // An untouched copy lets a single run of the reader parse the document as it was before
        // the save and as it is after.
        write_text(root / "original.toml", c.text);
        write_text(root / "input.toml", c.text);
        // Reading must already match the hand-written file, whatever style wrote it, before the
        // save is tested.
        EXPECT_EQ(get_input_map(root.path()).bindings, c.held);

        ASSERT_TRUE(save_input_map(root.path(), saved, 0));
        // The launcher must read back exactly what it saved, not bindings left over from the old
        // text.
        EXPECT_EQ(get_input_map(root.path()).bindings, saved);
        const auto docs = read_toml({root / "original.toml", root / "input.toml"});
        ASSERT_TRUE(docs) << read_text(root / "input.toml");
        // Every table other than the managed maps, in whatever letter case, must parse to the same
        // value as before the save. The file's text is printed when it differs.
        EXPECT_EQ(unmanaged((*docs)[1]), unmanaged((*docs)[0])) << read_text(root / "input.toml");
        // The saved file holds each binding list as one string joined by ", ", and an empty list
        // as "". The keyboard table has only the two saved controls, so the old circle binding is
        // gone.
        EXPECT_EQ((*docs)[1]["keyboard"], (Json{{"cross", "Space, KeypadEnter"}, {"l1", ""}}));
    }
}
