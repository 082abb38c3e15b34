/*
 * Tests the shader cache. shader_cache_dir and game_cache_dir pick the cache folder from the
 * PS3_SHADER_CACHE line of the launcher's extraEnv setting, dir_usage sizes it, and
 * shader_cache_info_now and shader_cache_clear report on it and remove it, directly and through
 * the command table. Home points HOME at a temp folder, so each test writes its own launcher.json
 * and reads settings and places back from it. Clearing is checked against a running game, against
 * relative settings resolved from the port folder, and against a long list of folders it must
 * refuse to delete.
 */
#include "app/app_state.hpp"
#include "content/shader_cache.hpp"
#include "settings/places.hpp"
#include "settings/settings_file.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// HOME at a temporary folder, so the data root and launcher.json are ours.
struct Home {
    // Members are built in declaration order, so the folder exists before HOME points at it. They
    // are destroyed in reverse, so both variables are restored before the folder is removed.
    TempDir dir;
    ScopedEnv home{"HOME", dir.path().string()};
    ScopedEnv data{"XDG_DATA_HOME", std::nullopt};

    fs::path root() const { return data_root_of(dir); }
    // settings() and places() read the files again on every call, so a launcher.json rewritten by
    // extra_env is seen by the next call.
    Settings settings() const { return load_settings_file(root()); }
    Places places() const { return places_in(dir.path()); }
    // Rewrites launcher.json with extraEnv set to lines and installDir set to install. The default
    // install folder does not exist, so no port is found unless a test passes one.
    void extra_env(const std::string& lines, const fs::path& install = "/nonexistent") const {
        write_text(root() / "launcher.json",
                   Json{{"extraEnv", lines}, {"installDir", install.string()}}.dump());
    }
};

} // namespace

TEST(ShaderCache, folder_comes_from_the_first_setting_line_or_the_data_root) {
    Home home;
    // With no PS3_SHADER_CACHE line, the cache is shader-cache under the data root. 0, an empty
    // value or a pair of empty quotes turns the cache off. The first such line wins over later
    // ones, a leading export is accepted, and 00 is a folder name rather than off.
    const std::pair<const char*, std::optional<fs::path>> cases[] = {
        {"", home.root() / "shader-cache"},
        {"OTHER=1", home.root() / "shader-cache"},
        {"PS3_SHADER_CACHE=0", std::nullopt},
        {"PS3_SHADER_CACHE=", std::nullopt},
        {"PS3_SHADER_CACHE=\"\"", std::nullopt},
        {"PS3_SHADER_CACHE=/tmp/sc\nPS3_SHADER_CACHE=0", fs::path("/tmp/sc")},
        {"export PS3_SHADER_CACHE=00", fs::path("00")},
    };
    for (const auto& [lines, expected] : cases)
        EXPECT_EQ(shader_cache_dir(lines, home.root()), expected) << lines;
}

TEST(ShaderCache, usage_counts_every_non_folder_at_any_depth_without_following_links) {
    TempDir dir;
    const auto cache = dir / "cache";
    write_text(cache / "a.bin", "12345");
    write_text(cache / "x/y/b.bin", "123");
    fs::create_directories(cache / "empty");
    write_text(dir / "big/huge.bin", std::string(100000, 'z'));
    fs::create_directory_symlink(dir / "big", cache / "link");
    // The link's size is the length of its target path, because the walk counts the link itself
    // and never follows it into big.
    const auto link_size = fs::read_symlink(cache / "link").string().size();

    const DirUsage usage = dir_usage(cache);
    // 5 bytes of a.bin plus 3 of b.bin plus the link, with the 100000 bytes behind the link left
    // out. The three files are the two .bin files and the link; the empty folder adds nothing.
    EXPECT_EQ(usage.bytes, 8 + link_size);
    EXPECT_EQ(usage.files, 3u);
    // A folder that does not exist reports zero files.
    EXPECT_EQ(dir_usage(dir / "missing").files, 0u);
}

TEST(ShaderCache, info_and_clear_through_the_command_table) {
    Home home;
    const auto cache = home.root() / "shader-cache";
    write_text(cache / "vesperun1-pipelines.bin", "abcd");
    // The default cache folder under the data root holds one 4-byte file before it is cleared.
    const Json path = cache.string();
    EXPECT_EQ(*run_table_command("shader_cache_info", Json::object()),
              (Json{{"path", path}, {"bytes", 4}, {"files", 1}}));

    const auto cleared = run_table_command("shader_cache_clear", Json::object());
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(*cleared, (Json{{"path", path}, {"bytes", 0}, {"files", 0}}));
    // Clearing removes the folder itself but still answers its path, with zero usage.
    EXPECT_FALSE(fs::exists(cache));
    // Clearing what is already gone is no error.
    EXPECT_EQ(*run_table_command("shader_cache_clear", Json::object()), *cleared);

    // With the cache turned off, both info and clear answer a null path and zero usage.
    home.extra_env("PS3_SHADER_CACHE=0");
    const Json off{{"path", nullptr}, {"bytes", 0}, {"files", 0}};
    EXPECT_EQ(*run_table_command("shader_cache_info", Json::object()), off);
    EXPECT_EQ(*run_table_command("shader_cache_clear", Json::object()), off);
}

TEST(ShaderCache, clear_refuses_while_the_launchers_game_runs) {
    Home home;
    const auto cache = home.dir / "elsewhere";
    home.extra_env("PS3_SHADER_CACHE=" + cache.string());
    write_text(cache / "vesperun1-pipelines.bin", "1");
    AppState state;
    // With the game marked running, clear is refused with kCacheGameRunningText and the cache file
    // stays.
    state.game.assume_running(12345);
    EXPECT_EQ(shader_cache_clear(state, home.settings(), home.places()).error(), kCacheGameRunningText);
    EXPECT_TRUE(fs::exists(cache / "vesperun1-pipelines.bin"));

    // After ended(), the same clear succeeds and removes the whole folder named by the setting.
    state.game.ended();
    const auto cleared = shader_cache_clear(state, home.settings(), home.places());
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(cleared->path, cache.string());
    EXPECT_FALSE(fs::exists(cache));
}

TEST(ShaderCache, relative_setting_is_taken_from_the_port_folder_not_the_working_folder) {
    Home home;
    // The game runs in the port folder; the launcher's working folder is unrelated.
    const auto work = home.dir / "work";
    write_text(work / "cache/keep.bin", "keep");
    // The working folder moves into work for this test. Back puts it back on every way out,
    // including the early return of a failed ASSERT.
    const auto previous = fs::current_path();
    fs::current_path(work);
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{previous};

    // Without an installed port there is no game folder to clear.
    home.extra_env("PS3_SHADER_CACHE=cache");
    // A relative setting therefore resolves to no folder. Clear succeeds with a null path, and
    // work/cache, which the same relative path names from the working folder, is left alone.
    AppState state;
    const auto cleared = shader_cache_clear(state, home.settings(), home.places());
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(cleared->path, std::nullopt);
    EXPECT_TRUE(fs::exists(work / "cache/keep.bin"));

    // A development tree whose port folder holds the cache.
    const auto tree = home.dir / "tree";
    // A built game under vesperun1-lle/build makes tree an installed development tree whose port
    // folder is vesperun1-lle.
    write_script(tree / "vesperun1-lle/build/Vesperun1Recomp", "exit 0");
    write_text(tree / "vesperun1-lle/cache/vesperun1-pipelines.bin", "12");
    home.extra_env("PS3_SHADER_CACHE=cache", tree);
    // cache resolves against the port folder to tree/vesperun1-lle/cache, which holds one 2-byte
    // file.
    const auto port_cache = tree / "vesperun1-lle" / "cache";
    EXPECT_EQ(to_json(shader_cache_info_now(home.settings(), home.places())),
              (Json{{"path", port_cache.string()}, {"bytes", 2}, {"files", 1}}));
    ASSERT_TRUE(shader_cache_clear(state, home.settings(), home.places()));
    EXPECT_FALSE(fs::exists(port_cache));
    // Only the port's cache is removed; work/cache survives.
    EXPECT_TRUE(fs::exists(work / "cache/keep.bin"));
}

// Clear removes only what is recognisably the game's cache, wherever the
// setting points; everything else is refused with a message and kept whole.
TEST(ShaderCache, clear_refuses_every_folder_that_is_not_the_games_cache) {
    // The tree holds a port with a built game and run.sh, plus documents, a save file and a lone
    // pipelines file elsewhere. Every case must leave all of these in place.
    Home home;
    const auto tree = home.dir / "tree";
    const auto port = tree / "vesperun1-lle";
    write_script(port / "build/Vesperun1Recomp", "exit 0");
    write_text(port / "run.sh", "exec true");
    write_text(home.dir / "Documents/thesis.txt", "years of work");
    write_text(home.root() / "gamedata/dev_hdd0/home/00000001/savedata/NPQR47213-A/DATA", "save");
    write_text(home.dir / "elsewhere/vesperun1-pipelines.bin", "not ours to clear");
    // The cases run in order against one state and keep what earlier cases wrote. The root folder
    // is refused as holding the home folder, which shows that any folder containing a protected
    // one is refused too.
    const struct {
        const char* what;
        std::string setting; // the PS3_SHADER_CACHE line, or "" for the default
        std::function<void()> make;
        std::string refusal; // the end of the error text; empty: cleared
    } cases[] = {
        {"the home folder", home.dir.path().string(), [] {}, "it is or holds the home folder"},
        {"the port folder, as \".\"", ".", [] {}, "it is or holds the port folder"},
        {"the install folder", tree.string(), [] {}, "it is or holds the install folder"},
        {"the data root", home.root().string(), [] {}, "it is or holds the launcher's data folder"},
        {"the game data folder", (home.root() / "gamedata").string(), [] {},
         "it is or holds the game data folder"},
        {"the root folder", "/", [] {}, "it is or holds the home folder"},
        {"a folder of documents", (home.dir / "Documents").string(), [] {},
         "\"thesis.txt\" is not part of the game's shader cache"},
        {"a cache holding a link out", (home.dir / "c1").string(),
         [&] {
             // A real cache file next to a folder link is refused, and the error names the link,
             // so the Documents folder behind it is never touched.
             write_text(home.dir / "c1/vesperun1-pipelines.bin", "x");
             fs::create_directory_symlink(home.dir / "Documents", home.dir / "c1/vesperun1-x.bin");
         },
         "\"vesperun1-x.bin\" is not part of the game's shader cache"},
        {"a cache holding a folder", (home.dir / "c2").string(),
         [&] { write_text(home.dir / "c2/sub/vesperun1-pipelines.bin", "x"); },
         "\"sub\" is not part of the game's shader cache"},
        {"a link to a cache", (home.dir / "c3").string(),
         [&] { fs::create_directory_symlink(home.dir / "elsewhere", home.dir / "c3"); },
         "not a folder (a link or a file)"},
        {"a file", (home.dir / "Documents/thesis.txt").string(), [] {},
         "not a folder (a link or a file)"},
        {"the game's cache", "",
         [&] { write_text(home.root() / "shader-cache/vesperun1-pipelines.bin", "x"); }, ""},
        {"a moved cache, with Finder's file", (home.dir / "c4").string(),
         [&] {
             // A .DS_Store file beside the pipelines file does not block the clear.
             write_text(home.dir / "c4/vesperun1-pipelines.bin", "x");
             write_text(home.dir / "c4/.DS_Store", "x");
         },
         ""},
        {"an empty cache below the port", "cache", [&] { fs::create_directories(port / "cache"); },
         ""},
    };
    AppState state;
    for (const auto& c : cases) {
        // An empty setting writes no line, so the default folder under the data root is used.
        // Every case keeps tree as the install folder.
        home.extra_env(c.setting.empty() ? "" : "PS3_SHADER_CACHE=" + c.setting, tree);
        c.make();
        // The folder is resolved before clearing, so a refusal's text can be checked to start with
        // that folder.
        const auto folder = game_cache_dir(home.settings(), home.root()).value();
        const auto cleared = shader_cache_clear(state, home.settings(), home.places());
        if (c.refusal.empty()) {
            ASSERT_TRUE(cleared) << c.what << ": " << cleared.error();
            EXPECT_FALSE(fs::exists(folder)) << c.what;
            continue;
        }
        ASSERT_FALSE(cleared) << c.what;
        // Each refusal reads the folder, a colon and space, then the reason.
        EXPECT_TRUE(cleared.error().starts_with(folder.string() + ": ")) << cleared.error();
        EXPECT_TRUE(cleared.error().ends_with(c.refusal)) << c.what << ": " << cleared.error();
    }
    // After all the cases, every file the refusals protect is intact. c1 keeps its pipelines file
    // because its clear was refused as a whole.
    EXPECT_EQ(read_text(home.dir / "Documents/thesis.txt"), "years of work");
    EXPECT_TRUE(fs::exists(port / "run.sh"));
    EXPECT_TRUE(fs::exists(port / "build/Vesperun1Recomp"));
    EXPECT_TRUE(
        fs::exists(home.root() / "gamedata/dev_hdd0/home/00000001/savedata/NPQR47213-A/DATA"));
    EXPECT_TRUE(fs::exists(home.dir / "elsewhere/vesperun1-pipelines.bin"));
    EXPECT_TRUE(fs::exists(home.dir / "c1/vesperun1-pipelines.bin"));
}
