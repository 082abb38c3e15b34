// The release check: the carried commit, the blockers, the manifest read
// with the real curl from a loopback HTTPS server, and check_updates.
#include "app/build_info.hpp"
#include "app/text.hpp"
#include "platform/system.hpp"
#include "support/support.hpp"
#include "support/update_fixtures.hpp"
#include "update/blocker.hpp"
#include "update/check.hpp"
#include "update/manifest.hpp"
#include "update/sources.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The build script's place below a port root.
fs::path script_in(const fs::path& root) {
    // The tests write BUILD_INFO.json and run git at the root, two folders above this script, and
    // expect sources_commit to find both from the script's path alone. The script's depth below
    // the root therefore matters; the empty file only needs to exist.
    const fs::path script = root / "vesperun1-lle/tools/rebuild.py";
    fs::create_directories(script.parent_path());
    write_text(script, "");
    return script;
}

TEST(SourcesCommit, reads_build_info_else_asks_git) {
    TempDir dir;
    const fs::path script = script_in(dir.path());
    // BUILD_INFO.json is present in every case. A string port_commit is trimmed, so " 1a2b3c4 "
    // gives "1a2b3c4". A blank string, a non-string value or text that is not JSON all give
    // nullopt.
    const struct {
        const char* build_info;
        std::optional<std::string> commit;
    } cases[] = {
        {R"({"port_commit": " 1a2b3c4 ", "other": 1})", "1a2b3c4"},
        {R"({"port_commit": "  "})", std::nullopt},
        {R"({"port_commit": 42})", std::nullopt},
        {"not json", std::nullopt}, // readable but broken: git is not asked
    };
    for (const auto& c : cases) {
        write_text(dir / "BUILD_INFO.json", c.build_info);
        EXPECT_EQ(sources_commit(script), c.commit) << c.build_info;
    }

    // With the file gone, the commit must come from git. A folder that is not yet a repository
    // yields nullopt rather than an error.
    fs::remove(dir / "BUILD_INFO.json");
    EXPECT_EQ(sources_commit(script), std::nullopt); // not a git checkout
    // The commit passes user.name and user.email through -c, so it works on a machine with no git
    // identity configured. The empty commit gives HEAD a hash without any files.
    ASSERT_TRUE(platform::command_stdout(
        platform::Command("git", {"-C", dir.path().string(), "init", "-q"})));
    ASSERT_TRUE(platform::command_stdout(
        platform::Command("git", {"-C", dir.path().string(), "-c", "user.name=t", "-c",
                                  "user.email=t@t", "commit", "-q", "--allow-empty", "-m", "x"})));
    const auto head = platform::command_stdout(
        platform::Command("git", {"-C", dir.path().string(), "rev-parse", "--short", "HEAD"}));
    ASSERT_TRUE(head);
    // Git's output ends in a newline, so it is trimmed before comparing it with the short hash
    // sources_commit returns.
    EXPECT_EQ(sources_commit(script), std::string(trim(*head)));
}

TEST(Blocker, names_why_an_update_cannot_go_in) {
    TempDir dir;
    fs::create_directories(dir / "pkg");
    // With no package path the blocker is "dev", the same answer blocker() gives at the end for
    // the test program itself.
    EXPECT_EQ(blocker_for(std::nullopt), "dev");
    // The "translocated" answer comes from the path text alone. The macOS AppTranslocation folder
    // need not exist on the machine running the test.
    EXPECT_EQ(
        blocker_for(fs::path("/private/var/folders/x/T/AppTranslocation/1/d/Vesperun recomp.app")),
        "translocated");
    fs::create_directories(dir / "pkg/bin");
    fs::create_directories(dir / "pkg/share");
    write_text(dir / "pkg/bin/vesperun1-launcher", "");
    fs::create_directories(dir / "pkg/lib/vesperun1-launcher"); // the window module's folder
    // Bin holds only the launcher and lib holds only the launcher's own folder, so there is no
    // blocker. The test's folder is writable, so "readonly" does not apply either.
    EXPECT_EQ(blocker_for(dir / "pkg"), std::nullopt);
    // A prefix shared with other programs, seen from their programs or their libraries.
    for (const char* other : {"pkg/lib/libother.so", "pkg/bin/other-tool"}) {
        // One foreign file in bin or in lib is enough for "shared". It is removed after each case,
        // so the next one starts from the clean package.
        write_text(dir / other, "");
        EXPECT_EQ(blocker_for(dir / "pkg"), "shared") << other;
        fs::remove(dir / other);
    }
    EXPECT_EQ(blocker(), "dev"); // the test program is no package
}

class Fetch : public ::testing::Test {
  protected:
    TempDir dir;
    ReleaseServer server{dir.path()};
    // Member order matters here. The server needs the temp folder for its certificate, and
    // CURL_CA_BUNDLE then makes the real curl accept that certificate for the loopback HTTPS
    // answers.
    ScopedEnv ca{"CURL_CA_BUNDLE", server.certificate().string()};

    std::vector<std::string> addresses(const std::string& first, const std::string& second) {
        return {server.base() + first, server.base() + second};
    }
    Result<std::optional<Manifest>> fetch(const std::string& first, const std::string& second) {
        // fetch_latest tries the addresses in order for the "linux-x86_64" entry. It gives an
        // error, nullopt when no address had a manifest, or the first manifest found.
        return fetch_latest(addresses(first, second), "linux-x86_64");
    }
};

TEST_F(Fetch, takes_the_first_manifest_after_a_404) {
    // /a.json is never set, so it answers 404 and the fetch moves on. The leading "v" of "v9.1.0"
    // is dropped in the parsed version. The request list proves both addresses were asked, in
    // order.
    server.set("/b.json", {200, manifest_json("v9.1.0", "https://example.org/u.tar.gz", "sig")});
    const auto result = fetch("/a.json", "/b.json");
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->version, "9.1.0");
    EXPECT_EQ((*result)->notes, "Faster start.");
    EXPECT_EQ((*result)->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/a.json", "/b.json"}));
}

TEST_F(Fetch, answers_and_errors) {
    server.set("/500", {500, "oops"});
    server.set("/bad", {200, R"({"version": "soon"})"});
    // A version carrying "../" parts after "+" is refused with the same message as the unparsable
    // "soon".
    server.set("/climbs", {200, R"({"version": "99.0.0+/../../../../x/y"})"});
    server.set("/ok", {200, R"({"version": "2.0"})"});

    // Two 404s are not an error: the result holds nullopt, meaning there is no release.
    auto none = fetch("/missing1", "/missing2");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_EQ(fetch("/500", "/missing").error(), "GitHub answered HTTP 500");
    EXPECT_EQ(fetch("/bad", "/missing").error(), "unexpected answer from GitHub");
    EXPECT_EQ(fetch("/climbs", "/missing").error(), "unexpected answer from GitHub");
    // A later error replaces an earlier one; a manifest after an error wins.
    EXPECT_EQ(fetch("/bad", "/500").error(), "GitHub answered HTTP 500");
    // "2.0" without any platforms still parses, so /ok's manifest wins over the 500 before it.
    ASSERT_TRUE(fetch("/500", "/ok"));

    // No answer at all (nothing listens there), then a 404: curl's own text stays.
    TempDir other;
    int closed_port = 0;
    {
        ReleaseServer gone(other.path());
        // This server lives only in its own scope, leaving a port with no listener behind it. Its
        // number is the text after the last ':' of base().
        closed_port = std::stoi(gone.base().substr(gone.base().rfind(':') + 1));
    }
    const auto unanswered = fetch_latest(
        {"https://127.0.0.1:" + std::to_string(closed_port) + "/x", server.base() + "/missing"},
        "linux-x86_64");
    // A failed connection stays an error even though the following address answers 404. Its
    // message is curl's own, which names the host.
    ASSERT_FALSE(unanswered);
    EXPECT_NE(unanswered.error().find("127.0.0.1"), std::string::npos) << unanswered.error();
}

TEST_F(Fetch, a_manifest_is_installable_only_with_an_https_archive_and_a_signature) {
    const struct {
        std::string manifest;
        bool installable;
    } cases[] = {
        {manifest_json("2.0", "https://x/u.tar.gz", "sig"), true},
        {manifest_json("2.0", "http://x/u.tar.gz", "sig"), false},
        {manifest_json("2.0", "https://x/u.tar.gz", "  "), false},
        {R"({"version": "2.0", "platforms": {"other-os": {"url": "https://x", "signature": "s"}}})",
         false},
        {R"({"version": "2.0"})", false},
    };
    for (const auto& c : cases) {
        // All five manifests parse. Only an https url with a non-blank signature in this host's
        // platform entry makes a manifest installable.
        const auto manifest = parse_manifest(c.manifest, platform::update_platform());
        ASSERT_TRUE(manifest) << c.manifest;
        EXPECT_EQ(manifest->installable, c.installable) << c.manifest;
    }
}

class Check : public Fetch {
  protected:
    TempDir home;
    ScopedEnv home_env{"HOME", home.path().string()};
    ScopedEnv data{"XDG_DATA_HOME", std::nullopt};
    // HOME is an empty temporary folder and XDG_DATA_HOME is unset. VESPERUN1_TEST_RELEASES puts
    // the release addresses below the loopback server's /releases.
    ScopedEnv releases{"VESPERUN1_TEST_RELEASES", server.base() + "/releases"};
    AppState state;
};

TEST_F(Check, online_reads_the_manifest_and_offline_never_runs_curl) {
    if (updates_disabled())
        GTEST_SKIP() << "a build without updates never goes online";
    // The manifest is served at latest/download/latest.json below the releases base. Its plain
    // http url keeps it from being installable.
    server.set("/releases/latest/download/latest.json",
               {200, manifest_json("v99.0", "http://insecure/u.tar.gz", "sig")});
    // updated_to comes back as installedPending. The test expects 99.0 to be newer than this
    // build's version.
    state.updated_to.set("98.0");
    const UpdateInfo info = check_updates(state, Settings{}, Online::Yes);
    EXPECT_TRUE(info.checkedOnline);
    EXPECT_TRUE(info.newerRelease);
    EXPECT_EQ(info.latestVersion, "99.0");
    // The release page address is the releases base plus tag/ with the "v" put back before the
    // version.
    EXPECT_EQ(info.latestUrl, server.base() + "/releases/tag/v99.0");
    EXPECT_EQ(info.installBlocker, "dev"); // found before "platform", so it stays
    EXPECT_EQ(info.installedPending, "98.0");
    EXPECT_EQ(info.appVersion, app_version());
    EXPECT_EQ(info.checkError, std::nullopt);

    // A fake curl that only records that it ran.
    TempDir bin;
    // The fake curl is placed first on PATH. Only whether the calls file exists is looked at,
    // never the fake's output.
    write_script(bin / "curl", "echo called >> '" + (bin / "calls").string() + "'\n");
    ScopedEnv path{"PATH", bin.path().string() + ":" + std::getenv("PATH")};
    const UpdateInfo offline = check_updates(state, Settings{}, Online::No);
    EXPECT_FALSE(offline.checkedOnline);
    EXPECT_EQ(offline.latestVersion, std::nullopt);
    EXPECT_FALSE(fs::exists(bin / "calls"));
    // The recorder works: an online check goes through it.
    (void)check_updates(state, Settings{}, Online::Yes);
    EXPECT_TRUE(fs::exists(bin / "calls"));
}

TEST_F(Check, a_check_that_cannot_start_curl_says_so) {
    if (updates_disabled())
        GTEST_SKIP() << "a build without updates never goes online";
    TempDir empty;
    // With PATH holding only an empty folder, curl cannot be started. The check still counts as
    // online, and its error carries curl's prefix.
    ScopedEnv path{"PATH", empty.path().string()};
    const UpdateInfo info = check_updates(state, Settings{}, Online::Yes);
    EXPECT_TRUE(info.checkedOnline);
    ASSERT_TRUE(info.checkError);
    EXPECT_TRUE(info.checkError->starts_with("curl: ")) << *info.checkError;
}

} // namespace
