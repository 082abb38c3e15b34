/*
 * Exercises the save-tree helpers on real temporary folders. walk and digest list only regular
 * files, in plain byte order. copy_tree copies a folder without chosen top-level names or symlinks
 * and keeps modification times. Copy failures report the failing path followed by the system's
 * message. replace_dir fills a staging folder through a callback and leaves the old folder in
 * place unless the callback succeeds. Each test owns its TempDir, so tests share no state.
 */
#include "save_fixtures.hpp"
#include "saves/tree.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace save_fixtures;

TEST(Tree, WalkAndDigestSeeRegularFilesOnly) {
    TempDir temp;
    // The names are written out of order so the expected list checks sorting; "B" comes before "a"
    // because uppercase letters have lower byte values.
    write_files(temp / "slot", {{"b/z", "z"}, {"a", "a"}, {"b/c/d", ""}, {"B", "B"}});
    // An empty folder, a file symlink and a folder symlink must not show up in walk's result; the
    // folder symlink would otherwise list b's files a second time.
    fs::create_directories(temp / "slot/empty");
    fs::create_symlink(temp / "slot/a", temp / "slot/link");
    fs::create_directory_symlink(temp / "slot/b", temp / "slot/linked-folder");

    std::vector<std::string> names;
    for (const auto& file : walk(temp / "slot"))
        names.push_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b/c/d", "b/z"}));
    // A missing root gives an empty list, not an error.
    EXPECT_TRUE(walk(temp / "missing").empty());

    // Each digest's name is the prefix joined to the walked name, and the order follows walk, so
    // index 1 is "a" and index 2 is the empty file "b/c/d".
    const auto digests = digest(temp / "slot", "savedata/S");
    ASSERT_EQ(digests.size(), 4u);
    EXPECT_EQ(digests[1], (FileDigest{"savedata/S/a", 0xaf63dc4c8601ec8cull}));
    EXPECT_EQ(digests[2], (FileDigest{"savedata/S/b/c/d", 0xcbf29ce484222325ull}));
    // hash_text pads with leading zeros to sixteen hex digits, as 0x1f shows.
    EXPECT_EQ(hash_text(0x1f), "000000000000001f");
}

TEST(Tree, CopyTreeSkipsTopLevelNamesAndKeepsTimes) {
    TempDir temp;
    // Only the top-level PARAM.SFO is skipped; the one under sub/ must still be copied.
    write_files(temp / "from",
                {{"PARAM.SFO", "top"}, {"DATA", "data"}, {"sub/PARAM.SFO", "kept below"}});
    set_mtime(temp / "from/DATA", 1234567890);
    fs::create_symlink("/etc/passwd", temp / "from/link");

    // Neither "to" nor "to/deeper" exists yet; copy_tree creates the whole destination path.
    ASSERT_TRUE(copy_tree(temp / "from", temp / "to/deeper", {"PARAM.SFO"}));
    EXPECT_EQ(snapshot(temp / "to/deeper"),
              (Files{{"DATA", "data"}, {"sub/PARAM.SFO", "kept below"}}));
    EXPECT_EQ(mtime(temp / "to/deeper/DATA"), 1234567890u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "to/deeper/link")));

    set_mtime(temp / "to/deeper/DATA", 0); // 0 leaves the time alone
    EXPECT_EQ(mtime(temp / "to/deeper/DATA"), 1234567890u);
    // mtime of a missing path reads as 0 instead of failing.
    EXPECT_EQ(mtime(temp / "missing"), 0u);
}

TEST(Tree, CopyFailuresNameTheFileThatFailed) {
    TempDir temp;
    write_text(temp / "from", "x");
    EXPECT_EQ(::copy_file(temp / "none", temp / "to").error(),
              (temp / "none").string() + ": No such file or directory");
    // The source exists here but the destination's folder does not, so the destination's path is
    // the one reported.
    EXPECT_EQ(::copy_file(temp / "from", temp / "no/such/folder").error(),
              (temp / "no/such/folder").string() + ": No such file or directory");
    EXPECT_EQ(copy_tree(temp / "none", temp / "to").error(),
              (temp / "none").string() + ": No such file or directory");
}

TEST(Tree, ReplaceDirKeepsTheOldFolderUnlessTheNewOneIsComplete) {
    // Both swap strategies run the same scenario; SCOPED_TRACE labels any failure with the
    // strategy in use.
    for (const FolderSwap swap : {FolderSwap::Allowed, FolderSwap::Never}) {
        SCOPED_TRACE(swap == FolderSwap::Allowed ? "exchange" : "two renames");
        TempDir temp;
        const fs::path slot = temp / "savedata/NPQR47213-A";
        const auto fill_with = [](std::string text) {
            return [text](const fs::path& staging) -> Result<void> {
                write_text(staging / "DATA", text);
                return {};
            };
        };

        // A missing destination is created, with its parents.
        ASSERT_TRUE(replace_dir(slot, fill_with("first"), swap));
        EXPECT_EQ(snapshot(slot), (Files{{"DATA", "first"}}));

        // The callback leaves a half-written staging folder and then fails; its error must come
        // back unchanged.
        const auto failing = [](const fs::path& staging) -> Result<void> {
            write_text(staging / "DATA", "half");
            return fail("disk on fire");
        };
        EXPECT_EQ(replace_dir(slot, failing, swap).error(), "disk on fire");
        // Snapshotting the parent checks that the slot is untouched and that the failed staging
        // folder was removed.
        EXPECT_EQ(snapshot(temp / "savedata"), (Files{{"NPQR47213-A/DATA", "first"}}));

        // A staging folder left by an earlier crash is cleared first.
        write_files(temp / "savedata/.NPQR47213-A.incoming", {{"STALE", "x"}});
        ASSERT_TRUE(replace_dir(slot, fill_with("second"), swap));
        EXPECT_EQ(snapshot(slot), (Files{{"DATA", "second"}}));
        EXPECT_EQ(snapshot(temp / "savedata"), (Files{{"NPQR47213-A/DATA", "second"}}));
    }
    const auto nothing = [](const fs::path&) -> Result<void> { return {}; };
    EXPECT_EQ(replace_dir("slot", nothing).error(), "no parent folder");
    // A trailing slash leaves an empty last component, which counts as having no folder name.
    EXPECT_EQ(replace_dir("/tmp/slot/", nothing).error(), "no folder name");
}
