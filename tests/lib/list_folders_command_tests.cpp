/*
 * Tests the list_folders command through the real command table. It answers {path, folders} with
 * subfolders sorted, and leaves out hidden entries, files and broken links. It tidies the given
 * path, falls back to HOME when no path is given, and refuses paths that are not folders with
 * plain messages. When asked for extensions it also lists matching files.
 */
#include "lib/command_table.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs list_folders from the real command table, as the page calls it.
Result<Json> list_folders(const Json& args) {
    const CommandTable table = build_command_table();
    // This pins list_folders to the worker pool.
    EXPECT_EQ(table.find("list_folders")->runs, Runs::Worker);
    return run_table_command("list_folders", args);
}

// The folders vector becomes a JSON array in the order given, so each expected list must already
// be in the command's sort order.
Json listing(const fs::path& path, std::vector<std::string> folders) {
    return Json{{"path", path.string()}, {"folders", folders}};
}

} // namespace

TEST(ListFoldersCommand, NamesTheSubfoldersSortedWithoutHiddenOnesOrFiles) {
    TempDir dir;
    // The expected order is not byte order: "apps" comes before "Games", and "Games" before
    // "games", so letter case is set aside first and only breaks ties; "Ünïcode" sorts last.
    for (const auto* name :
         {"rpcs3", "Games", "apps", "games", ".config", ".hidden-game", "Ünïcode"})
        fs::create_directories(dir / name / "inner");
    write_text(dir / "notes.txt", "x");
    write_text(dir / "zeta.pkg", "x");
    // A link to a folder is listed under its own name ("linked"), while a broken link and a link
    // to a file are left out.
    fs::create_directory_symlink(dir / "rpcs3", dir / "linked");
    fs::create_directory_symlink(dir / "gone", dir / "broken");
    fs::create_symlink(dir / "notes.txt", dir / "file-link");

    const auto answer = list_folders({{"path", dir.path().string()}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer,
              listing(dir.path(), {"apps", "Games", "games", "linked", "rpcs3", "Ünïcode"}));

    // The same folder written untidily is listed under its tidy name.
    const auto untidy = list_folders({{"path", (dir / "rpcs3/../.").string() + "/"}});
    ASSERT_TRUE(untidy) << untidy.error();
    EXPECT_EQ(untidy->at("path"), dir.path().string());

    // A folder with nothing but a file and a hidden folder in it has no sub-folders to offer.
    const auto empty = list_folders({{"path", (dir / ".config").string()}});
    ASSERT_TRUE(empty) << empty.error();
    // A hidden folder can still be listed when it is named directly; only the entries inside it
    // are filtered.
    EXPECT_EQ(*empty, listing(dir / ".config", {"inner"}));
    const auto leaf = list_folders({{"path", (dir / "apps/inner").string()}});
    ASSERT_TRUE(leaf) << leaf.error();
    // A folder without subfolders gives an empty array, not a missing key.
    EXPECT_EQ(leaf->at("folders"), Json::array());
}

TEST(ListFoldersCommand, WithoutAPathListsTheHomeFolder) {
    TempDir home;
    ScopedEnv h("HOME", home.path().string());
    fs::create_directories(home / "copy");
    fs::create_directories(home / ".hidden/inner");
    // A missing path, a null path and a path of only spaces all fall back to HOME; ".hidden" is
    // left out there too.
    for (const Json& args : {Json::object(), Json{{"path", nullptr}}, Json{{"path", "  "}}}) {
        const auto answer = list_folders(args);
        ASSERT_TRUE(answer) << args.dump() << ": " << answer.error();
        EXPECT_EQ(*answer, listing(home.path(), {"copy"})) << args.dump();
    }
}

TEST(ListFoldersCommand, RefusesWhatIsNotAFolderInTheUsersWords) {
    TempDir dir;
    write_text(dir / "notes.txt", "x");
    fs::create_directory_symlink(dir / "gone", dir / "broken");
    // A broken link reads as "no such folder", just like a missing path, and a relative path is
    // refused rather than resolved.
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json{{"path", (dir / "notes.txt").string()}},
         (dir / "notes.txt").string() + ": not a folder"},
        {Json{{"path", (dir / "nowhere").string()}},
         (dir / "nowhere").string() + ": no such folder"},
        {Json{{"path", (dir / "broken").string()}}, (dir / "broken").string() + ": no such folder"},
        {Json{{"path", "copy/games"}}, "copy/games: not a full path"},
    };
    for (const auto& [args, error] : cases) {
        const auto answer = list_folders(args);
        ASSERT_FALSE(answer) << args.dump();
        EXPECT_EQ(answer.error(), error);
    }
    // A path that is not text fails; only the failure is checked.
    EXPECT_FALSE(list_folders({{"path", 7}}));
}

// A chooser of files asks for the files of its extensions too, in any letter
// case; hidden ones and other kinds stay out.
TEST(ListFoldersCommand, WithExtensionsTheFilesOfThoseExtensionsComeToo) {
    TempDir dir;
    // "sub.pkg" is a folder, so it is listed among the folders even though its name ends in .pkg.
    fs::create_directories(dir / "sub.pkg");
    // "b.PKG" matches "pkg" whatever the case; ".hidden.pkg" is hidden; "pkg" has no extension;
    // and "zip.pkg.txt" ends in .txt, so only the last extension counts. "Zip" matches nothing
    // here.
    for (const auto* name : {"b.PKG", "a.pkg", "notes.txt", ".hidden.pkg", "pkg", "zip.pkg.txt"})
        write_text(dir / name, "x");
    fs::create_symlink(dir / "a.pkg", dir / "c.pkg");

    const auto answer = list_folders({{"path", dir.path().string()}, {"extensions", {"pkg", "Zip"}}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->at("folders"), Json::array({"sub.pkg"}));
    // The link "c.pkg" to a file counts as a file, and the files are sorted like the folders.
    EXPECT_EQ(answer->at("files"), Json::array({"a.pkg", "b.PKG", "c.pkg"}));
    // Without extensions the answer is the folder chooser's, with no files.
    EXPECT_FALSE(list_folders({{"path", dir.path().string()}})->contains("files"));
    // Extensions given as a single string instead of an array are refused.
    EXPECT_FALSE(list_folders({{"path", dir.path().string()}, {"extensions", "pkg"}}));
}
