/*
 * Tests the link and file openers against fake `xdg-open` and `open` scripts put first on PATH,
 * each of which appends its arguments, one per line, to a shared `opened` file. The openers may
 * return before the fake has written, so each fixture test polls that file for the number of lines
 * it expects. The per-host reveal arguments and `command_output` are checked directly, with no
 * fakes.
 */
#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace testing_support;

// `open` is replaced by a fake that records its arguments.
class OpenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both names are faked, so the test works whichever opener the host calls, and both write
        // to the same file.
        write_script(m_bin / "xdg-open",
                     "printf '%s\\n' \"$@\" >> \"" + (m_bin / "opened").string() + "\"");
        write_script(m_bin / "open",
                     "printf '%s\\n' \"$@\" >> \"" + (m_bin / "opened").string() + "\"");
        // Prefixing PATH makes the fakes win over any real opener; the optional ScopedEnv puts
        // PATH back when the fixture is destroyed.
        m_path.emplace("PATH", m_bin.path().string() + ":" + std::getenv("PATH"));
    }

    // The arguments the fake received, once it has run.
    std::string opened(size_t lines) {
        // Polls up to 2000 times at 10 ms, about 20 seconds, and returns as soon as at least
        // `lines` newlines are there; on timeout it returns whatever was written, so a failing
        // check prints it.
        for (int i = 0; i < 2000; ++i) {
            std::string text = read_text(m_bin / "opened");
            if (std::count(text.begin(), text.end(), '\n') >= static_cast<long>(lines))
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return read_text(m_bin / "opened");
    }

    TempDir m_bin;
    std::optional<ScopedEnv> m_path;
};

TEST_F(OpenTest, OpenUrlAcceptsOnlyKnownHttpsPrefixes) {
    // Refused: plain http, the bare host with no path after it, a longer lookalike host, a space,
    // a quote, trailing non-ASCII bytes, another scheme, the empty string and another GitHub
    // owner.
    const std::vector<std::string> refused = {
        "http://rpcs3.net/download",
        "https://rpcs3.net",
        "https://rpcs3.net.evil.com/",
        "https://brew.sh/ x",
        "https://brew.sh/\"x",
        "https://brew.sh/\xC2\xA0",
        "file:///etc/passwd",
        "",
        "https://github.com/someone-else/repo",
    };
    for (const auto& url : refused) {
        auto r = platform::open_url(url);
        ASSERT_FALSE(r) << url;
        EXPECT_EQ(r.error(), url + ": not a link this app opens");
    }
    const std::vector<std::string> accepted = {
        "https://rpcs3.net/download",
        "https://brew.sh/",
        "https://www.playstation.com/en-us/",
        platform::allowed_url_prefixes().back() + "/issues/new",
    };
    for (const auto& url : accepted)
        EXPECT_TRUE(platform::open_url(url)) << url;
    // One poll waits for all four opens; the fake then holds each URL on a line of its own.
    const std::string all = opened(accepted.size());
    for (const auto& url : accepted)
        EXPECT_NE(all.find(url + "\n"), std::string::npos) << url;
}

TEST_F(OpenTest, RevealShowsAFileInItsFolderAndADeletedOnesFolder) {
    TempDir dir;
    fs::create_directories(dir / "reports");
    write_text(dir / "reports/report.zip", "x");
    // An existing file reveals its own folder, and a missing one reveals the folder it would sit
    // in, here the temporary folder itself.
    ASSERT_TRUE(platform::reveal((dir / "reports/report.zip").string()));
    ASSERT_TRUE(platform::reveal((dir / "gone.txt").string()));
    // The two openers run side by side, so either may write first; neither
    // was handed the zip to open.
    const std::string both = opened(2);
    EXPECT_EQ(both.find("report.zip"), std::string::npos) << both;
    EXPECT_NE(both.find((dir / "reports").string() + "\n"), std::string::npos) << both;
    EXPECT_NE(both.find(dir.path().string() + "\n"), std::string::npos) << both;
    // Exactly two lines, so neither opener was handed more than the folder.
    EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 2) << both;
}

// Each host's way to show a file without opening it.
TEST(Reveal, ArgumentsOfEachHost) {
    using V = std::vector<std::string>;
    // On macOS a file goes to `open -R` so its folder opens with it selected; Linux gets the
    // parent folder of a file, and a folder as it is.
    EXPECT_EQ(platform::reveal_arguments("/d/report.zip", false, "macos"), (V{"-R", "/d/report.zip"}));
    EXPECT_EQ(platform::reveal_arguments("/d/saves", true, "macos"), (V{"/d/saves"}));
    EXPECT_EQ(platform::reveal_arguments("/d/report.zip", false, "linux"), (V{"/d"}));
    EXPECT_EQ(platform::reveal_arguments("/d/saves", true, "linux"), (V{"/d/saves"}));
}

TEST_F(OpenTest, RevealRefusesWhatIsNotAnAbsolutePath) {
    // Each of these would reach the opener as an option or a relative name.
    for (const std::string path : {"-aTerminal", "--help", "-", "", "relative/file", "./-x", "~"}) {
        const auto revealed = platform::reveal(path);
        ASSERT_FALSE(revealed) << path;
        EXPECT_EQ(revealed.error(), "\"" + path + "\": not an absolute path");
    }
    TempDir dir;
    // An absolute path whose name starts with '-' is allowed, since the opener only ever gets its
    // folder.
    ASSERT_TRUE(platform::reveal((dir / "-x").string()));
    EXPECT_EQ(opened(1), dir.path().string() + "\n");
}

TEST(CommandOutput, OutputOnlyFromASuccessfulRun) {
    // The output is trimmed of surrounding spaces and the newline; a nonzero exit gives "" even
    // after printing, as do output of the single byte 0xFF and a program that cannot be started.
    EXPECT_EQ(platform::command_output("/bin/sh", {"-c", "echo '  hello  '"}), "hello");
    EXPECT_EQ(platform::command_output("/bin/sh", {"-c", "echo printed; exit 1"}), "");
    EXPECT_EQ(platform::command_output("/bin/sh", {"-c", "printf '\\377'"}), "");
    EXPECT_EQ(platform::command_output("/no/such/program", {}), "");
}
