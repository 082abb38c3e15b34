// The desktop entries the launcher writes, read back by the programs that
// read them on Linux: desktop-file-validate, GLib's key-file reader and shell
// parser, and `gio launch`, for folder names with every character the format
// treats specially.
#include "app/build_info.hpp"
#include "app/text.hpp"
#include "desktop/play_entry.hpp"
#include "platform/finder_icon.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// What GLib makes of an entry: the argv of its Exec= and its Icon=.
struct Read {
    std::vector<std::string> argv;
    std::optional<std::string> icon;
};

std::optional<Read> read_with_glib(const fs::path& entry) {
    const auto out = platform::command_stdout(platform::Command(
        "/usr/bin/python3",
        {std::string(VESPERUN_SOURCE_DIR) + "/tests/desktop/desktop_entry_argv.py", entry.string()}));
    if (!out)
        return std::nullopt;
    const Json json = Json::parse(*out);
    Read read{json["argv"].get<std::vector<std::string>>(), std::nullopt};
    if (json["icon"].is_string())
        read.icon = json["icon"].get<std::string>();
    return read;
}

// desktop-file-validate's complaints, with its exit status.
std::string validate(const fs::path& entry) {
    return platform::command_stdout(
               platform::Command("/bin/sh", {"-c", "desktop-file-validate \"$1\" 2>&1; echo $?",
                                             "sh", entry.string()}))
        .value_or("did not run");
}

// Folder names with what each level of the format escapes: the string
// level's backslash, tab and spaces at the ends, the Exec level's quote,
// backtick, dollar and backslash, the field codes' percent sign, and what a
// shell would run.
const std::vector<std::string> kOddNames = {
    "with space",         "100% sure %f %u",       "cost $HOME $(touch pwned)",
    "say \"hi\" 'there'", "back\\slash \\n \\\\",  "tick `touch pwned`",
    "tab\there",          " spaces at both ends ", "all % $ \" ' \\ ` ; & | < > * ? # ( ) ~",
};

// The entry's program, a script that writes down the arguments it got.
void write_program(const fs::path& program, const fs::path& argv_file) {
    write_script(program, "printf '%s\\n' \"$0\" \"$@\" > " + shell_quote(argv_file.string()) +
                              ".tmp\nmv " + shell_quote(argv_file.string() + ".tmp") + " " +
                              shell_quote(argv_file.string()));
}

} // namespace

// Read by GLib's key-file reader, and started by GLib's own launcher (`gio
// launch`), the Play entry gives back the program's path exactly. GLib looks
// for the program before it expands field codes, so it cannot start a path
// holding "%" (its reader still reads it back right).
TEST(DesktopEntries, odd_folder_names_come_back_exactly_from_glib) {
    for (const std::string& name : kOddNames) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path program = dir / name / "bin/vesperun1-launcher";
        const fs::path icon = dir / name / "app-icon.png";
        write_program(program, dir / "argv");
        const auto written = write_play_entry(dir / "Desktop", program, "io.x", icon);
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(validate(*written), "0\n");
        const auto play = read_with_glib(*written);
        ASSERT_TRUE(play) << read_text(*written);
        EXPECT_EQ(play->argv, (std::vector<std::string>{program.string(), "--play"}));
        EXPECT_EQ(play->icon, icon.string());
        if (name.find('%') == std::string::npos) {
            ASSERT_TRUE(
                platform::command_stdout(platform::Command("gio", {"launch", written->string()})));
            ASSERT_TRUE(eventually([&] { return fs::exists(dir / "argv"); }));
            EXPECT_EQ(read_text(dir / "argv"), program.string() + "\n--play\n");
        }

        // The application entry's icon lies in the data root under HOME.
        ScopedEnv home("HOME", (dir / name).string());
        ASSERT_TRUE(platform::set_finder_icon({}, icon));
        const fs::path app_entry =
            dir / name / ".local/share/applications" / (std::string(app_id()) + ".desktop");
        EXPECT_EQ(validate(app_entry), "0\n");
        const auto menu = read_with_glib(app_entry);
        ASSERT_TRUE(menu) << read_text(app_entry);
        EXPECT_EQ(menu->icon, icon.string());
        EXPECT_FALSE(fs::exists(dir / "pwned"));
    }
}
