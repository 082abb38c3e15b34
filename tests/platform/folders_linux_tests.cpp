// Linux's folders follow the XDG base directories.
#include "platform/folders.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs the scope in another working folder, where a command a shell ran by
// mistake would leave its file.
struct InFolder {
    fs::path before = fs::current_path();
    explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(before); }
};

} // namespace

TEST(Folders, XdgVariablesAndTheirEmptyForm) {
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", "");
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(platform::data_root(), "/home/tester/.local/share/vesperun1-recomp");
        EXPECT_EQ(platform::rpcs3_default_dir(), "/home/tester/.config/rpcs3");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "/x/data");
        ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
        EXPECT_EQ(platform::data_root(), "/x/data/vesperun1-recomp");
        EXPECT_EQ(platform::rpcs3_default_dir(), "/x/config/rpcs3");
    }
    EXPECT_EQ(platform::steam_dir(), "/home/tester/.local/share/Steam");
    ScopedEnv no_home("HOME", std::nullopt);
    {
        ScopedEnv profile("USERPROFILE", "/profile");
        EXPECT_EQ(platform::home_dir(), "/profile");
    }
    ScopedEnv no_profile("USERPROFILE", std::nullopt);
    EXPECT_EQ(platform::home_dir(), ".");
}

// The desktop folder comes from the user's user-dirs.dirs as the format
// allows it, and nothing in it is evaluated.
TEST(Folders, DesktopFromUserDirsWithoutEvaluatingAnything) {
    TempDir dir;
    const fs::path home = dir / "home";
    ScopedEnv h("HOME", home.string());
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    const InFolder here(dir.path());
    const std::vector<std::pair<std::string, std::optional<fs::path>>> cases = {
        // As xdg-user-dirs-update writes it, and the last line of the key wins.
        {"# "
         "comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
         home / "Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"$HOME/A\"\r\nXDG_DESKTOP_DIR=\"/srv/desk top\"\r\n", "/srv/desk top"},
        {"  XDG_DESKTOP_DIR=\"$HOME/\"  \n", home},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", home},
        {"XDG_DESKTOP_DIR=\"$HOME/say \\\"hi\\\" \\$x \\`y\\` a\\\\b\"\n",
         home / "say \"hi\" $x `y` a\\b"},
        // Lines only a shell could read, or the format does not allow, are passed over.
        {"XDG_DESKTOP_DIR=\"$HOME/ok\"\nXDG_DESKTOP_DIR=\"$(touch pwned)\"\n", home / "ok"},
        {"XDG_DESKTOP_DIR=\"$HOME/$(touch pwned)\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOME/`touch pwned`\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"${HOME}/Desktop\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOMEX/Desktop\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"Desktop\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=$HOME/Desktop\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"/a\" # note\n", std::nullopt},
        {"XDG_DESKTOP_DIRS=\"/a\"\nXXDG_DESKTOP_DIR=\"/b\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        write_text(home / ".config/user-dirs.dirs", text);
        EXPECT_EQ(platform::desktop_dir(), expected.value_or(home / "Desktop")) << text;
    }
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

// A home folder whose name a shell would run is only ever a name.
TEST(Folders, DesktopFolderOfAnOddHomeRunsNothing) {
    TempDir dir;
    const fs::path home = dir / "$(touch pwned) `touch pwned`";
    ScopedEnv h("HOME", home.string());
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    const InFolder here(dir.path());
    EXPECT_EQ(platform::desktop_dir(), home / "Desktop");
    write_text(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(platform::desktop_dir(), home / "Bureau");
    {
        ScopedEnv moved("XDG_CONFIG_HOME", (dir / "conf").string());
        write_text(dir / "conf/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/elsewhere\"\n");
        EXPECT_EQ(platform::desktop_dir(), "/elsewhere");
    }
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}
