#include "app/app_state.hpp"
#include "content/shader_cache.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// HOME at a temporary folder, so the data root and launcher.json are ours.
struct Home {
    TempDir dir;
    ScopedEnv home{"HOME", dir.path().string()};
    ScopedEnv data{"XDG_DATA_HOME", std::nullopt};

    fs::path root() const { return dir / ".local/share/vesperun1-recomp"; }
    void extra_env(const std::string& lines, const fs::path& install = "/nonexistent") const {
        write_text(root() / "launcher.json",
                   Json{{"extraEnv", lines}, {"installDir", install.string()}}.dump());
    }
};

} // namespace

TEST(ShaderCache, folder_comes_from_the_first_setting_line_or_the_data_root) {
    Home home;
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
        EXPECT_EQ(shader_cache_dir(lines), expected) << lines;
}

TEST(ShaderCache, usage_counts_every_non_folder_at_any_depth_without_following_links) {
    TempDir dir;
    const auto cache = dir / "cache";
    write_text(cache / "a.bin", "12345");
    write_text(cache / "x/y/b.bin", "123");
    fs::create_directories(cache / "empty");
    write_text(dir / "big/huge.bin", std::string(100000, 'z'));
    fs::create_directory_symlink(dir / "big", cache / "link");
    const auto link_size = fs::read_symlink(cache / "link").string().size();

    const DirUsage usage = dir_usage(cache);
    EXPECT_EQ(usage.bytes, 8 + link_size);
    EXPECT_EQ(usage.files, 3u);
    EXPECT_EQ(dir_usage(dir / "missing").files, 0u);
}

TEST(ShaderCache, info_and_clear_through_the_command_table) {
    Home home;
    const auto cache = home.root() / "shader-cache";
    write_text(cache / "p/s.hlsl", "abcd");
    const Json path = cache.string();
    EXPECT_EQ(*run_table_command("shader_cache_info", Json::object()),
              (Json{{"path", path}, {"bytes", 4}, {"files", 1}}));

    const auto cleared = run_table_command("shader_cache_clear", Json::object());
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(*cleared, (Json{{"path", path}, {"bytes", 0}, {"files", 0}}));
    EXPECT_FALSE(fs::exists(cache));
    // Clearing what is already gone is no error.
    EXPECT_EQ(*run_table_command("shader_cache_clear", Json::object()), *cleared);

    home.extra_env("PS3_SHADER_CACHE=0");
    const Json off{{"path", nullptr}, {"bytes", 0}, {"files", 0}};
    EXPECT_EQ(*run_table_command("shader_cache_info", Json::object()), off);
    EXPECT_EQ(*run_table_command("shader_cache_clear", Json::object()), off);
}

TEST(ShaderCache, clear_refuses_while_the_launchers_game_runs) {
    Home home;
    const auto cache = home.dir / "elsewhere";
    home.extra_env("PS3_SHADER_CACHE=" + cache.string());
    write_text(cache / "s.bin", "1");
    AppState state;
    state.game_pid.set(12345);
    EXPECT_EQ(shader_cache_clear(state).error(), kCacheGameRunningText);
    EXPECT_TRUE(fs::exists(cache / "s.bin"));

    state.game_pid.set(std::nullopt);
    const auto cleared = shader_cache_clear(state);
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(cleared->path, cache.string());
    EXPECT_FALSE(fs::exists(cache));
}

TEST(ShaderCache, relative_setting_is_taken_from_the_port_folder_not_the_working_folder) {
    Home home;
    // The game runs in the port folder; the launcher's working folder is unrelated.
    const auto work = home.dir / "work";
    write_text(work / "cache/keep.bin", "keep");
    const auto previous = fs::current_path();
    fs::current_path(work);
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{previous};

    // Without an installed port there is no game folder to clear.
    home.extra_env("PS3_SHADER_CACHE=cache");
    AppState state;
    const auto cleared = shader_cache_clear(state);
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(cleared->path, std::nullopt);
    EXPECT_TRUE(fs::exists(work / "cache/keep.bin"));

    // A development tree whose port folder holds the cache.
    const auto tree = home.dir / "tree";
    write_script(tree / "vesperun1-lle/build/Vesperun1Recomp", "exit 0");
    write_text(tree / "vesperun1-lle/cache/s.bin", "12");
    home.extra_env("PS3_SHADER_CACHE=cache", tree);
    const auto port_cache = tree / "vesperun1-lle" / "cache";
    EXPECT_EQ(to_json(shader_cache_info_now()),
              (Json{{"path", port_cache.string()}, {"bytes", 2}, {"files", 1}}));
    ASSERT_TRUE(shader_cache_clear(state));
    EXPECT_FALSE(fs::exists(port_cache));
    EXPECT_TRUE(fs::exists(work / "cache/keep.bin"));
}
