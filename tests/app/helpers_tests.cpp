#include "app/clock.hpp"
#include "app/encoding.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "app/thread_pool.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testing_support;

TEST(Clock, TimeStampsInUtc) {
    const std::vector<std::tuple<uint64_t, std::string, std::string>> cases = {
        {0, "1970-01-01 00:00:00", "19700101-000000"},
        {951782400, "2000-02-29 00:00:00", "20000229-000000"},
        {951868799, "2000-02-29 23:59:59", "20000229-235959"},
        {1709251199, "2024-02-29 23:59:59", "20240229-235959"},
        {4102444800, "2100-01-01 00:00:00", "21000101-000000"},
        {253402300800, "10000-01-01 00:00:00", "100000101-000000"},
    };
    for (const auto& [secs, text, stamp] : cases) {
        EXPECT_EQ(utc_text(secs), text) << secs;
        EXPECT_EQ(compact_stamp(secs), stamp) << secs;
    }
    EXPECT_GT(now_secs(), 1700000000u);
}

TEST(Encoding, Base64) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"\xff\xfe\xfd\xfc", "//79/A=="},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(base64(bytes), text);
}

TEST(Encoding, DataUrlOfAFileOrNothing) {
    TempDir dir;
    write_text(dir / "a.png", "abc");
    EXPECT_EQ(data_url(dir / "a.png", "image/png"), "data:image/png;base64,YWJj");
    EXPECT_EQ(data_url(dir / "missing.png", "image/png"), std::nullopt);
    EXPECT_EQ(data_url(dir.path(), "image/png"), std::nullopt);
}

TEST(Text, LossyUtf8ReplacesEachInvalidSequence) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"ç€😀", "ç€😀"},
        {"a\xff"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3", "\xEF\xBF\xBD"},                 // cut two-byte sequence
        {"\xE2\x82", "\xEF\xBF\xBD"},             // cut three-byte sequence: one mark
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong form
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(lossy_utf8(in), out);
        EXPECT_TRUE(valid_utf8(lossy_utf8(in)));
        EXPECT_EQ(valid_utf8(in), in == out);
    }
}

TEST(Text, ShellQuoting) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain-_./:,=+09Az", "plain-_./:,=+09Az"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"ção", "'ção'"},
        {"$HOME", "'$HOME'"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(shell_quote(in), out);
}

TEST(Text, SplitKeepsEmptyPiecesAndLinesDropOneFinalBreak) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(split("a::b", ':'), (V{"a", "", "b"}));
    EXPECT_EQ(split("", ':'), (V{""}));
    EXPECT_EQ(split_lines("a\n\nb\n"), (V{"a", "", "b"}));
    EXPECT_EQ(split_lines("a\r\nb"), (V{"a\r", "b"}));
    EXPECT_EQ(split_lines(""), V{});
}

TEST(Files, AtomicWriteReplacesOrKeepsTheOldFile) {
    TempDir dir;
    const auto target = dir / "f.txt";
    ASSERT_TRUE(write_file_atomic(target, dir / "f.tmp", "one", Durability::Flushed));
    EXPECT_EQ(read_text(target), "one");
    std::filesystem::create_directory(dir / "blocked.tmp");
    auto failed = write_file_atomic(target, dir / "blocked.tmp", "two");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with((dir / "blocked.tmp").string() + ": "))
        << failed.error();
    EXPECT_EQ(read_text(target), "one");
    auto missing = read_file(dir / "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (dir / "nope").string() + ": No such file or directory");
}

TEST(ThreadPool, RunsEverythingAndInlineWithoutThreads) {
    std::atomic<int> count{0};
    {
        ThreadPool pool(3);
        for (int i = 0; i < 100; ++i)
            pool.post([&] { ++count; });
    }
    EXPECT_EQ(count, 100);
    ThreadPool inline_pool(0);
    const auto caller = std::this_thread::get_id();
    std::thread::id ran_on;
    inline_pool.post([&] { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(ran_on, caller);
}
