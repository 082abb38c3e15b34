/*
 * Checks how a game's icon is found among the listed game folders and composed into a cached
 * application icon. The icon is made again only when the source's stamp changes, and the game icon
 * setting decides whether the window-icon variable names it. The local helpers build a small
 * opaque PNG and a folder holding PARAM.SFO, and shift a file's modification time, so each test
 * can make the cache look fresh or stale.
 */
#include "app/byte_reader.hpp"
#include "formats/png.hpp"
#include "desktop/app_icon.hpp"
#include "desktop/art.hpp"
#include "desktop/cache.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// A small opaque PNG as the game's icon.
void write_png(const fs::path& path, uint8_t red = 200) {
    // A 4×2 image has 8 pixels. Each loop pass appends 4 RGBA bytes, so the pixel data comes to 32
    // bytes, and an alpha of 255 makes the image opaque.
    RgbaImage image{4, 2, {}};
    for (int i = 0; i < 8; ++i)
        image.pixels.insert(image.pixels.end(), {red, 40, 60, 255});
    const auto bytes = encode_png(image);
    fs::create_directories(path.parent_path());
    write_text(path, std::string(bytes->begin(), bytes->end()));
}

// A game folder as the copy check finds it: PARAM.SFO in the folder itself.
fs::path game_folder(const fs::path& dir) {
    fs::create_directories(dir);
    write_sfo(dir / "PARAM.SFO", {{"TITLE_ID", "NPQR47213"}});
    return dir;
}

// Moves the time relative to the current one, so the change shows even when the file was written
// within the same second.
void set_mtime(const fs::path& path, int seconds_later) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds_later));
}

} // namespace

TEST(CopyArt, finds_the_first_game_folder_with_an_icon) {
    TempDir dir;
    const fs::path bare = game_folder(dir / "bare");     // a game folder without pictures
    const fs::path nested = game_folder(dir / "nested"); // ICON0.PNG in PS3_GAME
    write_png(nested / "PS3_GAME/ICON0.PNG");
    const fs::path direct = game_folder(dir / "direct");
    write_png(direct / "ICON0.PNG");
    write_text(dir / "game.pkg", "not a folder");

    // The list holds a plain file, entries padded with spaces, tabs and a line break, and an empty
    // entry. The expectations show that entries are trimmed and non-folders skipped. The bare
    // folder has no icon, so the nested folder is the first hit.
    const CopyArt art = copy_art({(dir / "game.pkg").string(), "  " + bare.string() + " ", "",
                                  "\t" + nested.string() + "\n", direct.string()});
    EXPECT_EQ(art.icon, (nested / "PS3_GAME/ICON0.PNG").string());
    // The background is named from the same folder's PS3_GAME/PIC1.PNG, even when that file does
    // not exist.
    EXPECT_EQ(art.background, (nested / "PS3_GAME/PIC1.PNG").string()); // named even though missing
    // The same two folders in the other order make the direct one win, so list order decides.
    EXPECT_EQ(copy_art({direct.string(), nested.string()}).icon, (direct / "ICON0.PNG").string());
    const CopyArt none = copy_art({bare.string(), (dir / "missing").string()});
    EXPECT_EQ(none.icon, "");
    EXPECT_EQ(none.background, "");
}

TEST(IconCache, recomposes_only_when_the_source_changes) {
    TempDir dir;
    const fs::path source = dir / "ICON0.PNG", icon = dir / "data/app-icon.png";
    write_png(source);
    ASSERT_EQ(refresh(icon, source), icon);
    const auto composed = decode_png(byte_span(read_text(icon)));
    ASSERT_TRUE(composed) << composed.error();
    // The source is only 4×2, yet the composed icon is 1024 wide.
    EXPECT_EQ(composed->width, 1024u);
    // The sidecar .src file holds the source's stamp, and the next refresh compares against it.
    EXPECT_EQ(read_text(dir / "data/app-icon.png.src"), *stamp_text(source));
    EXPECT_FALSE(fs::exists(dir / "data/app-icon.png.tmp"));

    // A marker in place of the icon shows whether the next refresh wrote it again.
    const auto recomposed = [&] {
        write_text(icon, "marker");
        EXPECT_EQ(refresh(icon, source), icon);
        return read_text(icon) != "marker";
    };
    EXPECT_FALSE(recomposed()) << "same source";
    set_mtime(source, 5);
    EXPECT_TRUE(recomposed()) << "touched";
    fs::copy_file(source, dir / "elsewhere.png");
    // A new source path makes the next refresh compose again. A second refresh from that same path
    // keeps the marker, and switching back to the first path composes again even though the bytes
    // are the same, so the stamp depends on the path.
    EXPECT_EQ(refresh(icon, dir / "elsewhere.png"), icon);
    write_text(icon, "marker");
    EXPECT_EQ(refresh(icon, dir / "elsewhere.png"), icon);
    EXPECT_EQ(read_text(icon), "marker") << "same file, same path";
    EXPECT_NE(refresh(icon, source), std::nullopt);
    EXPECT_NE(read_text(icon), "marker") << "same bytes at another path";

    fs::remove(source);
    // With the source gone, an icon that already exists is still returned. Without an existing
    // icon the result is nullopt, whether the source is missing or not given at all.
    EXPECT_EQ(refresh(icon, source), icon) << "the old icon stays in use";
    EXPECT_EQ(refresh(dir / "never.png", source), std::nullopt);
    EXPECT_EQ(refresh(dir / "never.png", std::nullopt), std::nullopt);
}

TEST(IconCache, undecodable_source_keeps_the_previous_icon) {
    TempDir dir;
    const fs::path source = dir / "ICON0.PNG", icon = dir / "app-icon.png";
    write_png(source);
    ASSERT_EQ(refresh(icon, source), icon);
    const std::string before = read_text(icon);
    write_text(source, "not a picture at all");
    // A source that cannot be decoded still yields the icon path, and the earlier bytes stay in
    // place.
    EXPECT_EQ(refresh(icon, source), icon);
    EXPECT_EQ(read_text(icon), before);
}

TEST(IconUse, game_icon_setting_decides_the_window_icon) {
    TempDir home;
    const fs::path data = data_root_of(home);
    const fs::path game = game_folder(home / "copy");
    write_png(game / "ICON0.PNG");
    Settings settings;
    settings.installDir = (home / "no-install").string();
    settings.gamePaths = {game.string()};
    // Only entries named PS3_WINDOW_ICON whose value is "game" get replaced. The explicit path and
    // the other variable stay untouched, as the checks after Compose show.
    EnvPairs env{{"PS3_WINDOW_ICON", "game"}, {"PS3_WINDOW_ICON", "/mine.png"}, {"OTHER", "game"}};

    settings.gameIcon = false;
    EnvPairs off = env;
    game_window_icon(settings, off, IconWork::Compose, data);
    EXPECT_EQ(off, env);
    EXPECT_EQ(composed_icon(settings, data), std::nullopt);
    EXPECT_FALSE(fs::exists(app_icon_path(data)));

    settings.gameIcon = true;
    // A preview names only an icon made earlier; it composes nothing.
    EnvPairs preview = env;
    game_window_icon(settings, preview, IconWork::KnownOnly, data);
    EXPECT_EQ(preview, env);
    EXPECT_FALSE(fs::exists(app_icon_path(data)));

    EnvPairs on = env;
    game_window_icon(settings, on, IconWork::Compose, data);
    EXPECT_EQ(on[0].second, app_icon_path(data).string());
    EXPECT_EQ(on[1].second, "/mine.png");
    EXPECT_EQ(on[2].second, "game");
    ASSERT_TRUE(fs::exists(app_icon_path(data)));
    // After Compose has made the file, the preview mode gives the same variables without composing
    // anything.
    game_window_icon(settings, preview, IconWork::KnownOnly, data);
    EXPECT_EQ(preview, on);

    settings.gameIcon = false; // the file stays, but is not used
    EXPECT_EQ(composed_icon(settings, data), std::nullopt);
}

TEST(IconUse, key_names_the_file_and_its_modification_time) {
    TempDir dir;
    // The key is the path, "@", and the modification time. An absent path gives an empty key, and
    // a missing file gives "@0".
    EXPECT_EQ(icon_key(std::nullopt), "");
    write_text(dir / "a.png", "x");
    const std::string key = icon_key(dir / "a.png");
    const std::string prefix = (dir / "a.png").string() + "@";
    ASSERT_EQ(key.rfind(prefix, 0), 0u) << key;
    EXPECT_GT(std::stoll(key.substr(prefix.size())), 0);
    set_mtime(dir / "a.png", 3);
    EXPECT_NE(icon_key(dir / "a.png"), key);
    EXPECT_EQ(icon_key(dir / "gone.png"), (dir / "gone.png").string() + "@0");
}
