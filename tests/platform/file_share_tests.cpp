#include "platform/file_share.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;

TEST(FileShare, TheNewNameHasTheBytesAndTimeAndNeverReplacesAFile) {
    TempDir temp;
    write_text(temp / "from", "saved bytes");
    const auto time = fs::last_write_time(temp / "from") - std::chrono::hours(5);
    fs::last_write_time(temp / "from", time);

    const auto shared = platform::share_file(temp / "from", temp / "to");
    ASSERT_TRUE(shared) << shared.error();
    EXPECT_EQ(read_text(temp / "to"), "saved bytes");
    EXPECT_EQ(fs::last_write_time(temp / "to"), time);
    // A link is the same file; a clone is a file of its own.
    EXPECT_EQ(fs::equivalent(temp / "from", temp / "to"), *shared == platform::Shared::Linked);

    write_text(temp / "taken", "mine");
    EXPECT_FALSE(platform::share_file(temp / "from", temp / "taken"));
    EXPECT_EQ(read_text(temp / "taken"), "mine");
    EXPECT_FALSE(platform::share_file(temp / "missing", temp / "new"));
    EXPECT_FALSE(fs::exists(temp / "new"));
}

// The stamp stays while a file is only read and moves with any write, even
// one that keeps the size and sets the modification time back.
TEST(FileShare, StampMovesWithEveryChange) {
    TempDir temp;
    write_text(temp / "file", "abcd");
    const auto first = platform::file_stamp(temp / "file");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 4u);
    EXPECT_EQ(read_text(temp / "file"), "abcd");
    EXPECT_EQ(platform::file_stamp(temp / "file"), first);

    const auto time = fs::last_write_time(temp / "file");
    write_text(temp / "file", "abce");
    fs::last_write_time(temp / "file", time);
    const auto second = platform::file_stamp(temp / "file");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->modified_ns, first->modified_ns);

    fs::create_directory(temp / "folder");
    EXPECT_FALSE(platform::file_stamp(temp / "folder"));
    fs::create_symlink(temp / "file", temp / "link");
    EXPECT_FALSE(platform::file_stamp(temp / "link"));
}
