/*
 * Checks the extra-environment parser and how the launcher finds its folders. parse_extra_env
 * reads shell-like NAME=value lines. gamedata_root picks the save-data folder from
 * PS3_GAMEDATA_ROOT and the install. resolve_install reads install.json or recognises a
 * development tree. resolve_game_dir and detect_rpcs3_game find a game folder by its PARAM.SFO.
 * HOME and XDG variables are pointed at a temporary folder, so every looked-up path falls inside
 * it.
 */
#include "settings/extra_env.hpp"
#include "settings/locations.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(ExtraEnv, LinesAreParsedAndBadOnesSkipped) {
    const std::string text = "# comment\n"
                             "  export PS3_GAMEDATA_ROOT=\"/my saves\"  \n"
                             "\n"
                             "1ST=digit first\n"
                             "BAD-NAME=x\n"
                             "=empty name\n"
                             "no equals sign\n"
                             "QUOTES=\"\"a 'b' c\"\"\n"
                             "EMPTY=\n"
                             "exportX=1\n"
                             "PS3_LANG = en \r\n";
    // Comments, blank lines, dashed or empty names and lines without "=" are skipped, while a
    // leading digit is allowed. "export" is only stripped when a space follows, so exportX stays a
    // name. The doubled quotes around QUOTES's value are all removed and the inner single quotes
    // stay. Spaces around "=" and a trailing carriage return are trimmed.
    const EnvPairs expected = {{"PS3_GAMEDATA_ROOT", "/my saves"},
                               {"1ST", "digit first"},
                               {"QUOTES", "a 'b' c"},
                               {"EMPTY", ""},
                               {"exportX", "1"},
                               {"PS3_LANG", "en"}};
    EXPECT_EQ(parse_extra_env(text), expected);
}

// The game runs in the port folder and takes an empty value as unset; the
// launcher finds the game data where the game puts it.
TEST(Locations, GameDataRootIsWhereTheGameLooks) {
    TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    const auto tree = dir / "tree";
    write_text(tree / "vesperun1-lle/build/Vesperun1Recomp", "");
    const auto port = tree / "vesperun1-lle";
    const auto data = data_root_of(dir);
    // Each case gives the extra text, the install folder and the expected root. An empty value
    // counts as unset, and of two settings the first one wins here. A relative value is joined to
    // the port folder without being normalised, so it needs an install, while an absolute value
    // needs none.
    const struct {
        std::string extra_env;
        fs::path install;
        std::optional<fs::path> root; // nothing: an error
    } cases[] = {
        {"", tree, data / "gamedata"},
        {"PS3_GAMEDATA_ROOT=", tree, data / "gamedata"},
        {"export PS3_GAMEDATA_ROOT=\"/games/saves\"\nPS3_GAMEDATA_ROOT=/second", tree,
         fs::path("/games/saves")},
        {"PS3_GAMEDATA_ROOT=saves", tree, port / "saves"},
        {"PS3_GAMEDATA_ROOT=./a/../b", tree, port / "./a/../b"},
        {"PS3_GAMEDATA_ROOT=../outside", tree, port / "../outside"},
        {"PS3_GAMEDATA_ROOT=saves", dir / "no-port", std::nullopt},
        {"PS3_GAMEDATA_ROOT=/absolute", dir / "no-port", fs::path("/absolute")},
    };
    for (const auto& c : cases) {
        Settings settings = default_settings();
        settings.extraEnv = c.extra_env;
        settings.installDir = c.install.string();
        const auto root = gamedata_root(settings, data);
        if (!c.root) {
            ASSERT_FALSE(root) << c.extra_env;
            // The error names the relative value and then repeats the install lookup's own
            // message.
            EXPECT_EQ(root.error(), "saves: relative to the port folder, but " +
                                        (dir / "no-port").string() + ": no install.json");
            continue;
        }
        ASSERT_TRUE(root) << c.extra_env << ": " << root.error();
        EXPECT_EQ(*root, *c.root) << c.extra_env;
    }
}

class InstallTest : public ::testing::Test {
  protected:
    // Writes the files a development tree is recognised by: run.sh, a built executable (plain, or
    // inside an app bundle) and a PARAM.SFO with a title and version.
    void make_dev_tree(const fs::path& root, bool bundle) {
        write_text(root / "vesperun1-lle/run.sh", "exec true");
        const auto build = root / "vesperun1-lle/build";
        write_text(bundle ? build / "Vesperun1Recomp.app/Contents/MacOS/Vesperun1Recomp"
                          : build / "Vesperun1Recomp",
                   "");
        write_sfo(root / "vesperun1/vfs/PS3_GAME/PARAM.SFO",
                  {{"TITLE", "Vesperun"}, {"APP_VER", "01.02"}});
    }
    TempDir m_dir;
    // Members are built in declaration order, so the temporary folder exists before HOME is
    // pointed at it.
    ScopedEnv m_home{"HOME", m_dir.path().string()};
    ScopedEnv m_xdg{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(InstallTest, DevelopmentTreeFromItsRootOrItsPortFolder) {
    const auto root = m_dir / "tree";
    make_dev_tree(root, false);
    // The tree is found from its root, from its port folder, and from the port folder with a
    // trailing slash.
    for (const auto& dir :
         {root, root / "vesperun1-lle", fs::path(root.string() + "/vesperun1-lle/")}) {
        auto info = resolve_install(dir);
        ASSERT_TRUE(info) << info.error();
        EXPECT_EQ(info->layout, "dev");
        EXPECT_EQ(info->title, "Vesperun");
        EXPECT_EQ(info->appVer, "01.02");
        EXPECT_EQ(info->runSh, (root / "vesperun1-lle/run.sh").string());
        EXPECT_EQ(info->executable, (root / "vesperun1-lle/build/Vesperun1Recomp").string());
        EXPECT_EQ(info->vfs, (root / "vesperun1/vfs").string());
        // devFlash comes from the dev_flash folder under the home's rpcs3_of path, not from the
        // tree.
        EXPECT_EQ(info->devFlash, (rpcs3_of(m_dir) / "dev_flash").string());
        // The icon path is given even though no ICON0.PNG was written.
        EXPECT_EQ(info->icon, (root / "vesperun1/vfs/PS3_GAME/ICON0.PNG").string());
    }
    make_dev_tree(m_dir / "bundled", true);
    EXPECT_EQ(
        resolve_install(m_dir / "bundled")->executable,
        (m_dir / "bundled/vesperun1-lle/build/Vesperun1Recomp.app/Contents/MacOS/Vesperun1Recomp")
            .string());
}

TEST_F(InstallTest, FailuresNameWhatIsMissing) {
    fs::create_directories(m_dir / "unbuilt/vesperun1-lle");
    // A port folder without a built executable fails with the expected executable's path and "not
    // built yet".
    EXPECT_EQ(resolve_install(m_dir / "unbuilt").error(),
              (m_dir / "unbuilt/vesperun1-lle/build/Vesperun1Recomp").string() + ": not built yet");
    EXPECT_EQ(resolve_install(m_dir / "nothing").error(),
              (m_dir / "nothing").string() + ": no install.json");
    // The truncated JSON fails with the file's path first; the parser's message after it is not
    // pinned.
    write_text(m_dir / "broken/install.json", "{\"title\": ");
    const auto broken = resolve_install(m_dir / "broken");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with((m_dir / "broken/install.json").string() + ": "))
        << broken.error();
}

TEST_F(InstallTest, InstallJsonWinsAndMissingMembersAreEmpty) {
    make_dev_tree(m_dir / "both", false);
    // install.json wins over the development tree beside it. An unknown member is ignored, and an
    // app_ver that is a number is read as empty, like every missing member.
    write_text(m_dir / "both/install.json",
               R"({"title": "T", "run_sh": "/x/run.sh", "extra": 1, "app_ver": 3})");
    auto info = resolve_install(m_dir / "both");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(to_json(*info), (Json{{"layout", "install"},
                                    {"title", "T"},
                                    {"appVer", ""},
                                    {"portDir", ""},
                                    {"runSh", "/x/run.sh"},
                                    {"executable", ""},
                                    {"vfs", ""},
                                    {"devFlash", ""},
                                    {"icon", ""},
                                    {"background", ""},
                                    {"builtAt", ""},
                                    {"portCommit", ""},
                                    {"toolkitCommit", ""}}));
}

TEST_F(InstallTest, GameFolderCandidatesInOrder) {
    const auto rpcs3 = rpcs3_of(m_dir);
    EXPECT_EQ(detect_rpcs3_game(), std::nullopt);
    write_sfo(rpcs3 / "dev_hdd0/game/NPQR47213/PARAM.SFO", {{"TITLE_ID", "NPQR47213"}});
    const auto game = rpcs3 / "dev_hdd0/game/NPQR47213";
    EXPECT_EQ(detect_rpcs3_game(), game);
    // The game folder, each parent folder up to the rpcs3_of root, and that root itself all
    // resolve to the one game folder.
    for (const auto& pick : {game, rpcs3 / "dev_hdd0/game", rpcs3 / "dev_hdd0", rpcs3})
        EXPECT_EQ(resolve_game_dir(pick), game) << pick;
    // A folder outside that tree gives nullopt.
    EXPECT_EQ(resolve_game_dir(m_dir / "elsewhere"), std::nullopt);
}
