/*
 * Checks how a copy's language lists are built. scan_languages reads one psarc folder into voice
 * and text name lists. copy_languages picks which folder of an installed copy to scan, and the
 * game_languages command answers through the command table. Each test builds its own files under a
 * TempDir and reads nothing outside it.
 */
#include "content/languages.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Creates each named file empty under folder. The tests call this on folders that do not exist
// yet, so write_text has to make the parent folders itself.
void touch_all(const fs::path& folder, std::initializer_list<std::string> names) {
    for (const auto& name : names)
        write_text(folder / name, "");
}

using Names = std::vector<std::string>;

} // namespace

TEST(Languages, scan_needs_a_text_archive_and_a_lower_case_name) {
    TempDir dir;
    const auto folder = dir / "psarc";
    // A text entry needs a file or folder named <name>_text.psarc, where name is non-empty, at
    // most 23 characters, and made of lower-case letters and underscores. That is why German,
    // pt-br, x1, the bare _text and the 24-letter name drop out. spanish.psarc has no text
    // archive, so it is left out of the voice list as well. The .tmp suffix is not an archive at
    // all.
    touch_all(folder, {"english_text.psarc", "english.psarc", "french_text.psarc",
                       "German_text.psarc", "_text.psarc", std::string(24, 'a') + "_text.psarc",
                       std::string(23, 'b') + "_text.psarc", "pt-br_text.psarc", "x1_text.psarc",
                       "latin_am_text.psarc", "spanish.psarc", "english_text.psarc.tmp"});
    fs::create_directories(folder / "dutch_text.psarc"); // a folder still names a language
    fs::create_directories(folder / "french.psarc");     // a folder is no voice archive

    const LanguageLists lists = scan_languages(folder);
    EXPECT_EQ(lists.voice, (Names{"english"}));
    EXPECT_EQ(lists.text, (Names{std::string(23, 'b'), "dutch", "english", "french", "latin_am"}));
    // A folder that does not exist is no error: both lists come back empty, and the JSON still
    // carries both keys.
    EXPECT_EQ(to_json(scan_languages(dir / "missing")),
              (Json{{"voice", Json::array()}, {"text", Json::array()}}));
}

TEST(Languages, disc_folder_wins_and_the_package_folder_is_the_fallback) {
    TempDir dir;
    const auto vfs = dir / "vfs";
    const auto disc = vfs / "PS3_GAME/USRDIR/cache/psarc";
    const auto hdd = vfs / "dev_hdd0/game/NPQR47213/USRDIR/cache/psarc";
    touch_all(hdd, {"english_text.psarc", "english.psarc"});
    // Only the package folder under dev_hdd0/game/NPQR47213 holds archives here, so it supplies
    // the lists.
    EXPECT_EQ(copy_languages(vfs).voice, (Names{"english"}));

    // Only a voice archive on the disc: no text list there, so the package folder answers.
    touch_all(disc, {"french.psarc"});
    EXPECT_EQ(copy_languages(vfs).text, (Names{"english"}));

    // Once the disc also has a text archive, the disc folder wins for both lists, and the package
    // folder's english entries drop out of both.
    touch_all(disc, {"french_text.psarc"});
    const LanguageLists lists = copy_languages(vfs);
    EXPECT_EQ(lists.voice, (Names{"french"}));
    EXPECT_EQ(lists.text, (Names{"french"}));
}

TEST(Languages, the_stand_in_copy_lists_its_archives) {
    TempDir dir;
    const auto vfs = dir / "vfs";
    fs::create_directories(vfs / "dev_hdd0/game");
    // make_copy's result is moved under dev_hdd0/game, which is where copy_languages looks for the
    // package folder.
    fs::rename(make_copy(dir.path()), vfs / "dev_hdd0/game/NPQR47213");
    const LanguageLists lists = copy_languages(vfs);
    EXPECT_EQ(lists.voice, (Names{"brazilian", "english"}));
    EXPECT_EQ(lists.text, (Names{"brazilian", "english", "french", "latino"}));
}

TEST(Languages, game_languages_without_an_install_answers_empty_lists) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    // XDG_DATA_HOME is unset, so the data root follows HOME into the temp folder.
    ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    // launcher.json names an install folder that does not exist. The command finds no copy and
    // still succeeds, answering two empty lists.
    write_text(data_root_of(home) / "launcher.json",
               R"({"installDir": ")" + (home / "nothing").string() + R"("})");
    const auto answer = run_table_command("game_languages", Json::object());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, (Json{{"voice", Json::array()}, {"text", Json::array()}}));
}
