/*
 * Tests the app's shared helpers: time formatting, base64 and data URLs, UTF-8 repair, shell
 * quoting, splitting, decimal parsing, atomic writes and their leftover sweep, bounded reads of
 * outside files, file locks, the JSON reader's limits and writer, main-thread dispatch and the
 * thread pool. Most tests run a table of cases and stream the case into the failure message, so a
 * failing row names itself; file tests build their inputs in a TempDir.
 */
#include "app/clock.hpp"
#include "app/encoding.hpp"
#include "app/files.hpp"
#include "app/json.hpp"
#include "app/main_thread.hpp"
#include "app/text.hpp"
#include "app/thread_pool.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace testing_support;

TEST(Clock, TimeStampsInUtc) {
    // The rows cover the epoch, both ends of a leap day, a later leap day, a century start, and a
    // year past 9999, where both forms grow a digit instead of being cut.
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
    // Checks only that the clock reads a plausible present, not an exact value.
    EXPECT_GT(now_secs(), 1700000000u);
}

TEST(Encoding, Base64) {
    // One, two and three bytes show the padding: each three bytes make four characters, and a
    // short last group is filled with "=". High bytes and zero bytes check that bytes count as
    // unsigned and that the length, not a terminator, bounds the input.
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
    // The last argument is a size limit: the three-byte file passes at 3 and gives none at 2.
    EXPECT_EQ(data_url(dir / "a.png", "image/png", 3), "data:image/png;base64,YWJj");
    EXPECT_EQ(data_url(dir / "a.png", "image/png", 2), std::nullopt);
    EXPECT_EQ(data_url(dir / "missing.png", "image/png", 3), std::nullopt);
    // A folder gives none even under the limit.
    EXPECT_EQ(data_url(dir.path(), "image/png", 3), std::nullopt);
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
        // valid_utf8 holds exactly when lossy_utf8 changes nothing, and lossy output always passes
        // it.
        EXPECT_EQ(valid_utf8(in), in == out);
    }
}

TEST(Text, ShellQuoting) {
    // The first row shows characters left bare; anything else, the empty text included, is put in
    // single quotes, and an inner quote is closed, escaped and reopened.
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
    // An empty text still gives one empty piece, while split_lines gives none.
    EXPECT_EQ(split("", ':'), (V{""}));
    EXPECT_EQ(split_lines("a\n\nb\n"), (V{"a", "", "b"}));
    // Only "\n" breaks a line; a "\r" stays in the piece.
    EXPECT_EQ(split_lines("a\r\nb"), (V{"a\r", "b"}));
    EXPECT_EQ(split_lines(""), V{});
}

// The same reading under every standard library: some lack floating-point
// std::from_chars.
TEST(Text, DecimalNumbersInTheCLocaleFormOnly) {
    // Accepted forms have a digit and at most a leading "-"; "+", spaces, commas, hex, inf, nan
    // and values beyond a double are refused.
    const std::vector<std::pair<std::string_view, std::optional<double>>> cases = {
        {"2", 2.0},      {"-1.25", -1.25}, {"0.5", 0.5}, {".5", 0.5}, {"3.", 3.0},
        {"1e3", 1000.0}, {"2.5E-1", 0.25}, {"", {}},     {"-", {}},   {".", {}},
        {"+1", {}},      {" 1", {}},       {"1 ", {}},   {"1,5", {}}, {"1e", {}},
        {"1e+", {}},     {"0x10", {}},     {"inf", {}},  {"nan", {}}, {"1e999", {}},
        {"1.5.2", {}},   {"--1", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_decimal(text), expected) << "\"" << text << "\"";
}

TEST(Files, AtomicWriteReplacesOrKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto target = dir / "f.txt";
    // A leftover under the temporary name of another writer is never reused.
    write_text(dir / "f.tmp", "someone else's");
    // "f.tmp" is only a base for the temporary name: the leftover under that exact name is
    // unchanged afterwards.
    ASSERT_TRUE(write_file_atomic(target, dir / "f.tmp", "one", Durability::Flushed));
    EXPECT_EQ(read_text(target), "one");
    EXPECT_EQ(read_text(dir / "f.tmp"), "someone else's");
    std::filesystem::remove(dir / "f.tmp");

    // A folder in the target's place makes the rename fail.
    const auto blocked = dir / "blocked";
    write_text(blocked / "inside", "x");
    // A folder with contents in the target's place makes the write fail, with an error that starts
    // with the target's path.
    auto failed = write_file_atomic(blocked, dir / "f.tmp", "two");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with(blocked.string() + ": ")) << failed.error();
    EXPECT_EQ(read_text(target), "one");
    std::vector<std::string> left;
    // Listing the folder shows that the failed write left no temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::string>{"blocked", "f.txt"}));
}

// A write cut short (its process killed) leaves its temporary file behind; the
// next write of the same target takes away those whose writer is gone and
// that are a minute old, and nothing else.
TEST(Files, AtomicWriteSweepsOnlyItsOwnStaleLeftovers) {
    TempDir dir;
    // Both times go to a fixed past second, so the file counts as older than a minute.
    const auto age = [](const std::filesystem::path& path) {
        const utimbuf long_ago{1000000000, 1000000000};
        ::utime(path.c_str(), &long_ago);
    };
    const std::string gone = "999999999"; // above any process id the system gives
    // The parent process runs while the test does, so its id stands for a writer that is still
    // alive.
    const std::string alive = std::to_string(::getppid());
    struct Left {
        std::string name;
        bool aged;
        bool swept;
    };
    // Only the first row is swept: it alone has the exact name.tmp-pid-number form, a writer that
    // is gone and an old enough time.
    const std::vector<Left> files = {
        {"input.toml.tmp-" + gone + "-1", true, true},
        {"input.toml.tmp-" + gone + "-7", false, false}, // a slow writer's, still fresh
        {"input.toml.tmp-" + alive + "-2", true, false}, // its writer still runs
        {"input.toml.tmp-" + gone + "-x", true, false},  // names we never make
        {"input.toml.tmp-" + gone, true, false},
        {"input.toml.tmpx-" + gone + "-1", true, false},
        {"other.tmp-" + gone + "-1", true, false},
        {"input.toml.tmp", true, false},
    };
    for (const Left& f : files) {
        write_text(dir / f.name, "x");
        if (f.aged)
            age(dir / f.name);
    }
    // A link or a folder of that form is not a file we made.
    write_text(dir / "kept.txt", "kept");
    age(dir / "kept.txt");
    const auto link = dir / ("input.toml.tmp-" + gone + "-3");
    std::filesystem::create_symlink(dir / "kept.txt", link);
    const auto folder = dir / ("input.toml.tmp-" + gone + "-4");
    std::filesystem::create_directory(folder);
    age(folder);

    // The sweep happens as part of this write.
    ASSERT_TRUE(write_file_atomic(dir / "input.toml", dir / "input.toml.tmp", "new"));
    for (const Left& f : files)
        EXPECT_EQ(std::filesystem::exists(dir / f.name), !f.swept) << f.name;
    // The link stays and its target is untouched, so the sweep does not follow links.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_text(dir / "kept.txt"), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(read_text(dir / "input.toml"), "new");
}

// Whatever stands where a file from outside is expected, a read answers at
// once: a regular file within its limit is read, anything else is refused
// with a clear error, and nothing ever waits for a writer.
TEST(Files, OutsideReadsRefuseWhatIsNotARegularFileAndWhatIsTooLarge) {
    TempDir dir;
    const auto at = [&](const char* name) { return dir / name; };
    write_text(at("small"), "12345");
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(at("fifo"), at("link-to-fifo"));
    std::filesystem::create_symlink("/dev/zero", at("link-to-device"));
    std::filesystem::create_symlink(at("small"), at("link-to-small"));
    std::filesystem::create_directory(at("folder"));
    // Binding a Unix socket puts a socket file on disk to try reading.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", at("socket").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    write_text(at("huge"), "{");
    // Growing the file this way gives 100 MiB without writing those bytes.
    std::filesystem::resize_file(at("huge"), 100u << 20); // mostly a hole: quick to make

    const std::string not_regular = ": not a regular file";
    const struct {
        const char* name;
        uint64_t max;
        Links links;
        std::string want; // the bytes, or the error after the path
    } cases[] = {
        {"small", 5, Links::Follow, "12345"},
        {"small", 4, Links::Follow, ": larger than 4 bytes"},
        {"huge", 1u << 20, Links::Follow, ": larger than 1048576 bytes"},
        {"fifo", 100, Links::Follow, not_regular},
        {"link-to-fifo", 100, Links::Follow, not_regular},
        {"link-to-device", 100, Links::Follow, not_regular},
        {"folder", 100, Links::Follow, not_regular},
        {"socket", 100, Links::Follow, not_regular},
        {"link-to-small", 100, Links::Follow, "12345"},
        {"link-to-small", 100, Links::Refuse, not_regular},
        {"missing", 100, Links::Follow, ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto read = read_file(at(c.name), c.max, c.links);
        const std::string got = read ? *read : read.error();
        // A row whose expected text starts with ": " is an error, which read_file reports after
        // the path.
        const std::string want = c.want.starts_with(": ") ? at(c.name).string() + c.want : c.want;
        EXPECT_EQ(got, want) << c.name;
    }
    // is_too_large_error tells size refusals apart from other errors.
    EXPECT_TRUE(is_too_large_error(read_file(at("huge"), 10).error()));
    EXPECT_FALSE(is_too_large_error(read_file(at("fifo"), 10).error()));
    // read_file_prefix reads only the first bytes, so the huge file gives "{" and two zero bytes
    // from the hole; it still refuses a FIFO.
    EXPECT_EQ(read_file_prefix(at("huge"), 3), std::string("{\0\0", 3));
    EXPECT_EQ(read_file_prefix(at("fifo"), 3).error(), at("fifo").string() + not_regular);
    ::close(sock);
}

TEST(Files, FileLockKeepsOtherHoldersOutUntilReleased) {
    TempDir dir;
    // A zero wait tries once; the result holds an optional that is empty when another holder has
    // the lock.
    auto first = FileLock::take(dir / "x.lock", std::chrono::milliseconds(0));
    ASSERT_TRUE(first && *first);
    // flock locks belong to the open file, so a second opening in this process
    // is kept out as another process would be.
    auto second = FileLock::take(dir / "x.lock", std::chrono::milliseconds(50));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->has_value());
    // Resetting the first optional drops its lock, so the next take succeeds at once.
    first->reset();
    auto third = FileLock::take(dir / "x.lock", std::chrono::milliseconds(0));
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->has_value());
}

// Every JSON text goes through one reader that refuses, before parsing,
// what nests too deep or is too large for its kind.
TEST(Json, ReaderRefusesDeepNestingAndOversizeTextsOfEveryShape) {
    auto repeat = [](std::string_view piece, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += piece;
        return out;
    };
    const std::string deep = "nested more than 256 levels deep";
    const struct {
        const char* what;
        std::string text;
        std::string error; // empty: parses
    } cases[] = {
        {"100000 open lists", repeat("[", 100000), deep},
        {"100000 open objects", repeat("{\"a\":", 100000), deep},
        {"lists and objects mixed", repeat("[{\"k\":", 50000), deep},
        {"257 closed lists", repeat("[", 257) + repeat("]", 257), deep},
        {"256 closed lists", repeat("[", 256) + repeat("]", 256), ""},
        {"brackets inside a string", "[\"" + repeat("[", 1000) + "\"]", ""},
        {"an escaped quote does not end the string", "[\"\\\"" + repeat("{", 1000) + "\"]", ""},
        {"closers never go below zero", repeat("]", 1000) + repeat("[", 10), "syntax error"},
        {"one byte over the size", "\"" + std::string(1024 * 1024 - 1, 'x') + "\"", "larger than"},
        {"just the size", "\"" + std::string(1024 * 1024 - 2, 'x') + "\"", ""},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_json(c.text, JsonKind::Settings);
        if (c.error.empty()) {
            EXPECT_TRUE(parsed) << c.what << ": " << parsed.error();
            continue;
        }
        ASSERT_FALSE(parsed) << c.what;
        EXPECT_NE(parsed.error().find(c.error), std::string::npos)
            << c.what << ": " << parsed.error();
    }

    TempDir dir;
    // The file reader goes through the same check and puts the path before the error.
    write_text(dir / "deep.json", repeat("[", 100000));
    EXPECT_EQ(read_json_file(dir / "deep.json", JsonKind::Triage).error(),
              (dir / "deep.json").string() + ": " + deep);
}

// json_text writes long plain strings itself; its text must stay exactly the
// library's for every kind of value, or answers to the page would change.
TEST(Json, TextIsTheLibrarysCompactTextByteForByte) {
    std::string picture = "data:image/png;base64,";
    // 300000 characters from a 65-character cycle make a string long enough for json_text's own
    // path.
    for (int i = 0; i < 300000; ++i)
        picture += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="[i % 65];
    const std::vector<Json> cases = {
        nullptr,
        true,
        false,
        0,
        -7,
        18446744073709551615ull,
        1.5,
        0.1,
        -2.5e-300,
        1e300,
        "",
        "plain",
        "quote \" and backslash \\",
        "tab\tline\nfeed\r\b\f",
        std::string("nul\0x", 5),
        "\x01\x1f\x7f",
        "\xC3\xA7\xE2\x9C\x93 \xF0\x9F\x98\x80",
        "bad \xff\xfe utf-8 \xC3",
        Json::object(),
        Json::array(),
        Json::array({1, "a", nullptr, Json::object()}),
        Json{
            {"z", 1}, {"a", Json{{"nested \"key\"", Json::array({1.25, "x\xff"})}}}, {"\xff", "k"}},
        Json{{"background", picture}, {"icon", nullptr}, {"list", Json::array({picture, picture})}},
    };
    for (const Json& value : cases)
        EXPECT_EQ(json_text(value), value.dump(-1, ' ', false, Json::error_handler_t::replace))
            << value.type_name();
    // Long strings are looked at eight bytes at a time: one byte that needs
    // care at every place of a word, and the bytes around the plain range.
    for (const std::string& odd :
         {std::string(1, '\0'), std::string("\x1f"), std::string(" "), std::string("~"),
          std::string("\x7f"), std::string("\x80"), std::string("\""), std::string("\\"),
          std::string("\xC3\xA7"), std::string("\xff")}) {
        // Placing the odd bytes at every offset from 0 to 17 of a 24-byte text puts them at each
        // position of an eight-byte word and across word borders.
        for (size_t at = 0; at <= 17; ++at) {
            std::string text(24, 'q');
            text.replace(at, odd.size(), odd);
            const Json value = text;
            EXPECT_EQ(json_text(value), value.dump(-1, ' ', false, Json::error_handler_t::replace))
                << at;
        }
    }
}

// A window whose main thread is a thread of its own, or one that has closed
// and drops what it is given.
class TestWindow final : public Lifecycle {
  public:
    // An open window runs work on a new thread; a closed one drops it and never runs the callback.
    explicit TestWindow(bool open) : m_open(open) {}
    ~TestWindow() override {
        // Joining here keeps the thread from outliving the window.
        if (m_main.joinable())
            m_main.join();
    }
    void exit_app(int) override {}
    void restart_app() override {}
    void run_on_main_thread(std::function<void()> work) override {
        if (m_open)
            m_main = std::thread(std::move(work));
    }

  private:
    bool m_open;
    std::thread m_main;
};

TEST(MainThread, WorkRunsThereAndItsAnswerComesBackOnceEvenWhenTheWindowIsGone) {
    TestWindow open(true);
    std::thread::id ran_on;
    const auto value = wait_on_main_thread<int>(open, [&] {
        ran_on = std::this_thread::get_id();
        return Result<int>(7);
    });
    EXPECT_EQ(value, 7);
    // The work ran on another thread than the caller's.
    EXPECT_NE(ran_on, std::this_thread::get_id());
    TestWindow again(true);
    EXPECT_EQ(
        wait_on_main_thread<void>(again, [] { return Result<void>(fail("refused")); }).error(),
        "refused");

    TestWindow closed(false);
    bool ran = false;
    const auto dropped = wait_on_main_thread<void>(closed, [&] {
        ran = true;
        return Result<void>();
    });
    EXPECT_FALSE(ran);
    // Dropped work still gets one answer, an error, so the caller does not wait forever.
    EXPECT_EQ(dropped.error(), "the window closed before it could do this");
}

TEST(ThreadPool, RunsEverythingAndInlineWithoutThreads) {
    std::atomic<int> count{0};
    {
        ThreadPool pool(3);
        // The pool's destructor at the end of the block waits for the posted work, so all 100
        // increments are counted.
        for (int i = 0; i < 100; ++i)
            pool.post([&] { ++count; });
    }
    EXPECT_EQ(count, 100);
    // With zero threads, post runs the work at once on the caller's thread.
    ThreadPool inline_pool(0);
    const auto caller = std::this_thread::get_id();
    std::thread::id ran_on;
    inline_pool.post([&] { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(ran_on, caller);
}
