// The self-update: progress pacing, minisign signatures, the archive guards,
// and whole installs from a loopback HTTPS server into a small package.
#include "support/support.hpp"
#include "support/update_fixtures.hpp"
#include "update/install_fixture.hpp"
#include "update/download.hpp"
#include "update/install.hpp"
#include "update/minisign.hpp"
#include "update/package_swap.hpp"
#include "update/unpack.hpp"
#include "platform/package.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>
#include <sodium.h>
#include <unistd.h>

#include "app/encoding.hpp"

using namespace testing_support;
using Kind = TarEntry::Kind;

namespace {


TEST(ProgressThrottle, paces_events_and_always_tells_the_end) {
    using namespace std::chrono_literals;
    ProgressThrottle throttle;
    // A default time_point serves as a fixed origin. Every call passes its own time, so no real
    // clock or sleep is involved.
    const auto start = ProgressThrottle::Clock::time_point{};
    int events = 0;
    bool last_told = false;
    // 1000 chunks of 1 KB, one every 10 ms: ten seconds.
    for (int i = 1; i <= 1000; ++i) {
        // At 10 ms a chunk, a pace of one event per 100 ms gives about 100 events. The last chunk
        // reaches 1000 × 1024 = 1024000 bytes, the total, and is told whatever the pace.
        const bool told = throttle.should_emit(i * 1024ull, 1024000ull, start + i * 10ms);
        events += told ? 1 : 0;
        last_told = told;
    }
    EXPECT_TRUE(last_told);
    EXPECT_LE(events, 102); // ten a second plus the completing chunk
    EXPECT_GE(events, 95);

    ProgressThrottle first;
    // A fresh throttle tells its first event. At 99 ms it is too soon, and at exactly 100 ms the
    // interval has passed.
    EXPECT_TRUE(first.should_emit(10, std::nullopt, start));
    EXPECT_FALSE(first.should_emit(20, std::nullopt, start + 99ms));
    EXPECT_TRUE(first.should_emit(30, std::nullopt, start + 100ms));
    EXPECT_TRUE(first.should_emit(40, 40, start + 101ms)); // reaches the total
}

TEST(Minisign, checks_file_key_and_trusted_comment) {
    TempDir dir;
    const fs::path file = dir / "update.tar.gz";
    write_text(file, "archive bytes");
    const SigningKey key = make_signing_key();
    const std::string sig = sign_file(key, file);

    EXPECT_TRUE(verify_minisign(file, sig, key.public_line));
    EXPECT_TRUE(verify_minisign(file, base64(sig), key.public_line)); // as a manifest carries it
    // The public key may also be given as the whole .pub text, comment line included.
    EXPECT_TRUE(verify_minisign(file, sig, "untrusted comment: k\n" + key.public_line + "\n"));

    std::string forged_comment = sig;
    // Changing one letter of the trusted comment keeps the signature readable but breaks the
    // global signature over that comment. It must therefore report a mismatch, not a read error.
    forged_comment.replace(forged_comment.find("timestamp"), 9, "Timestamp");
    const std::string other_key = make_signing_key().public_line;
    const struct {
        std::string signature;
        std::string key;
        const char* error_start;
    } bad[] = {
        {forged_comment, key.public_line, "the update's signature does not match"},
        {sig, other_key, "the update is signed with another key"},
        {"garbage", key.public_line, "the update's signature can't be read"},
        {sig, "not a key", "this build's update key can't be read"},
    };
    for (const auto& c : bad) {
        // Each failure is checked by how its message starts, which keeps the four kinds of failure
        // apart.
        const auto result = verify_minisign(file, c.signature, c.key);
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().starts_with(c.error_start)) << result.error();
    }
    // The same signature over changed file bytes no longer verifies.
    write_text(file, "archive bytes, changed");
    EXPECT_FALSE(verify_minisign(file, sig, key.public_line));
}

TEST(Unpack, refuses_what_could_land_outside) {
    const struct {
        const char* what;
        std::vector<TarEntry> entries;
    } hostile[] = {
        {"climbs", {{"pkg/", Kind::Folder}, {"../evil", Kind::File, "x"}}},
        {"climbs deep", {{"pkg/a/../../evil", Kind::File, "x"}}},
        {"absolute", {{"/tmp/vesperun-evil", Kind::File, "x"}}},
        {"symlink out", {{"pkg/link", Kind::Symlink, "", "../../outside"}}},
        {"symlink absolute", {{"pkg/link", Kind::Symlink, "", "/etc"}}},
        {"hardlink out", {{"pkg/hard", Kind::Hardlink, "", "../outside"}}},
        {"device", {{"pkg/null", Kind::Device}}},
        {"fifo", {{"pkg/fifo", Kind::Fifo}}},
    };
    for (const auto& c : hostile) {
        // Each hostile archive gets a fresh folder. Unpacking into out must fail, say that nothing
        // was installed, and create neither a file beside out nor the absolute path.
        TempDir dir;
        fs::create_directories(dir / "out");
        write_tar_gz(dir / "a.tar.gz", c.entries);
        const auto result = unpack_archive(dir / "a.tar.gz", dir / "out");
        ASSERT_FALSE(result) << c.what;
        EXPECT_NE(result.error().find("nothing was installed"), std::string::npos)
            << result.error();
        EXPECT_FALSE(fs::exists(dir / "evil")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/vesperun-evil")) << c.what;
    }

    TempDir dir;
    fs::create_directories(dir / "out");
    // These are the allowed forms. The symlink's target is relative to its own folder and stays
    // inside the package. The hardlink's target is named from the archive root as "pkg/bin/run".
    // Reading through both gives the file's text, and the 0755 mode survives as execute
    // permission.
    write_tar_gz(dir / "a.tar.gz", {{"pkg/", Kind::Folder},
                                    {"pkg/bin/run", Kind::File, "#!/bin/sh\n", "", 0755},
                                    {"pkg/share/link", Kind::Symlink, "", "../bin/run"},
                                    {"pkg/same", Kind::Hardlink, "", "pkg/bin/run"}});
    const auto result = unpack_archive(dir / "a.tar.gz", dir / "out");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read_text(dir / "out/pkg/share/link"), "#!/bin/sh\n");
    EXPECT_EQ(read_text(dir / "out/pkg/same"), "#!/bin/sh\n");
    EXPECT_EQ(::access((dir / "out/pkg/bin/run").c_str(), X_OK), 0);
}

TEST_F(Install, swaps_in_the_new_package_and_keeps_the_old_beside_it) {
    // Any top folder name will do; a large file gives several chunks.
    auto entries = package_entries("vesperun-9.0", "new");
    // Three MB of mostly 'x', with every seventh byte changed, still compresses to enough bytes
    // for several download chunks.
    std::string big(3 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>(i * 31);
    entries.push_back({"vesperun-9.0/share/big.bin", Kind::File, big});
    // NoLength sends the body chunked without a length, so the download events carry no total.
    const auto result = install(entries, Send::NoLength);
    ASSERT_TRUE(result) << result.error();

    EXPECT_EQ(read_text(package / "bin/vesperun1-launcher"), "#!/bin/sh\necho new\n");
    EXPECT_EQ(read_text(previous_of(package) / "bin/vesperun1-launcher"), "#!/bin/sh\necho old\n");
    EXPECT_FALSE(fs::exists(staging_of(package)));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().phase, "download");
    EXPECT_EQ(seen.front().total, std::nullopt); // no length announced
    EXPECT_EQ(seen.back().phase, "install");
    // The install event is the last one, with downloaded reset to 0. The event before it is
    // therefore the last download event.
    EXPECT_EQ(seen.back().downloaded, 0u);
    // Without a total only the pace decides, so the last count may fall short of the size.
    EXPECT_LE(seen[seen.size() - 2].downloaded, fs::file_size(dir / "new.tar.gz"));

    // Only the previous copy beside the package is removed. The new package stays in place.
    remove_update_leftovers(package);
    EXPECT_FALSE(fs::exists(previous_of(package)));
    EXPECT_TRUE(fs::exists(package / "bin/vesperun1-launcher"));
}

TEST_F(Install, announced_size_reaches_the_total) {
    // Send::Whole announces the length. So the last download event is the one that reaches the
    // total, which equals the archive's size.
    ASSERT_TRUE(install(package_entries("pkg", "new")));
    ASSERT_GE(seen.size(), 2u);
    const Progress& last_download = seen[seen.size() - 2];
    EXPECT_EQ(last_download.total, fs::file_size(dir / "new.tar.gz"));
    EXPECT_EQ(last_download.downloaded, last_download.total);
}

TEST_F(Install, failures_leave_the_package_untouched) {
    const SigningKey stranger = make_signing_key();
    write_tar_gz(dir / "other.tar.gz", package_entries("pkg", "other"));
    // One signature is by a stranger's key over other bytes. The other is by the right key over
    // other bytes, so each case's error is distinct.
    const std::string foreign_signature = sign_file(stranger, dir / "other.tar.gz");
    write_tar_gz(dir / "x.tar.gz", package_entries("pkg", "x"));
    const std::string signature_of_other_bytes = sign_file(key, dir / "x.tar.gz");

    auto evil = package_entries("pkg", "new");
    evil.push_back({"../evil", Kind::File, "x"});
    auto absolute = package_entries("pkg", "new");
    // The absolute name lies inside the test folder, so a write through it would show up as
    // dir/abs-evil.
    absolute.push_back({(dir / "abs-evil").string(), Kind::File, "x"});
    const struct {
        const char* what;
        std::vector<TarEntry> entries;
        Send send;
        std::string signature;
        const char* error_part;
    } cases[] = {
        {"bad signature", package_entries("pkg", "new"), Send::Whole, signature_of_other_bytes,
         "signature does not match"},
        {"foreign key", package_entries("pkg", "new"), Send::Whole, foreign_signature,
         "another key"},
        {"cut download", package_entries("pkg", "new"), Send::Cut, "", "the download failed"},
        {"../evil", evil, Send::Whole, "", "climbs out"},
        {"absolute", absolute, Send::Whole, "", "absolute name"},
        {"no program", {{"pkg/", Kind::Folder}}, Send::Whole, "", "no launcher program"},
        {"two folders",
         {{"a/", Kind::Folder}, {"b/", Kind::Folder}},
         Send::Whole,
         "",
         "exactly one folder"},
    };
    for (const auto& c : cases) {
        seen.clear();
        // The same old package is reused each time, and seen is cleared between cases. An empty
        // signature makes install() sign the archive itself, so a case fails only for its own
        // reason.
        const auto result = install(c.entries, c.send, c.signature);
        ASSERT_FALSE(result) << c.what;
        EXPECT_NE(result.error().find(c.error_part), std::string::npos)
            << c.what << ": " << result.error();
        expect_untouched();
        EXPECT_FALSE(fs::exists(dir / "evil"));
        EXPECT_FALSE(fs::exists(dir / "abs-evil"));
    }
}

TEST(PackageLayout, program_and_identity_of_each_layout) {
    const struct {
        fs::path package;
        platform::PackageLayout layout;
        const char* program;
        const char* identity;
    } cases[] = {
        {"/Applications/Vesperun recomp.app", platform::PackageLayout::AppBundle,
         "/Applications/Vesperun recomp.app/Contents/MacOS/vesperun1-launcher",
         "/Applications/Vesperun recomp.app/Contents/Info.plist"},
        {"/Applications/Vesperun recomp.app/", platform::PackageLayout::AppBundle,
         "/Applications/Vesperun recomp.app/Contents/MacOS/vesperun1-launcher",
         "/Applications/Vesperun recomp.app/Contents/Info.plist"},
        {"/opt/vesperun", platform::PackageLayout::Folder, "/opt/vesperun/bin/vesperun1-launcher",
         "/opt/vesperun/share/vesperun1-launcher/app.json"},
        {"/opt/app.d", platform::PackageLayout::Folder, "/opt/app.d/bin/vesperun1-launcher",
         "/opt/app.d/share/vesperun1-launcher/app.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::layout_of(c.package), c.layout) << c.package;
        // Both sides are compared after lexically_normal, so the trailing separator in the second
        // case gives the same program and identity paths.
        EXPECT_EQ(platform::package_program(c.package).lexically_normal(), fs::path(c.program)) << c.package;
        EXPECT_EQ(platform::package_identity_file(c.package).lexically_normal(), fs::path(c.identity))
            << c.package;
    }
}

// A Mac's launcher is an application bundle: the update replaces the .app,
// ignores the AppleDouble files macOS's tar adds (at the top too), refuses a
// folder package, and restarts the program inside the new bundle.
TEST_F(Install, an_application_bundle_is_replaced_by_a_bundle_only) {
    const std::string app = "Vesperun recomp.app";
    write_tar_gz(dir / "old-app.tar.gz", app_entries(app, "old"));
    // The bundle is unpacked beside SetUp's folder package, and package is pointed at it.
    ASSERT_TRUE(unpack_archive(dir / "old-app.tar.gz", dir.path()));
    package = dir / app;

    // A folder-layout archive is refused for a bundle package, and the old program inside the
    // bundle is still the one that runs.
    auto folder_result = install(package_entries("pkg", "new"));
    ASSERT_FALSE(folder_result);
    EXPECT_NE(folder_result.error().find("no application bundle"), std::string::npos)
        << folder_result.error();
    EXPECT_EQ(read_text(platform::package_program(package)), "#!/bin/sh\necho old\n");

    auto entries = app_entries(app, "new");
    // Without being ignored, the extra top entries would break the rule of exactly one top folder.
    // The install must succeed, and none of these entries may land in the new bundle.
    entries.insert(entries.begin(), {"._" + app, Kind::File, "\x00\x05\x16\x07"});
    entries.push_back({app + "/Contents/._Info.plist", Kind::File, "\x00\x05\x16\x07"});
    entries.push_back({"__MACOSX/", Kind::Folder});
    const auto result = install(entries);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read_text(platform::package_program(package)), "#!/bin/sh\necho new\n");
    EXPECT_FALSE(fs::exists(package / "Contents/._Info.plist"));
    EXPECT_TRUE(fs::exists(previous_of(package) / "Contents/MacOS/vesperun1-launcher"));

    // And a bundle never replaces a folder package.
    package = dir / "pkg";
    // package names SetUp's folder package again, and expect_untouched checks that folder.
    auto app_result = install(app_entries(app, "newer"));
    ASSERT_FALSE(app_result);
    EXPECT_NE(app_result.error().find("not a launcher folder"), std::string::npos)
        << app_result.error();
    expect_untouched();
}

// A download is bounded as it arrives: an answer that never ends, or one
// that announces more than an update may be, stops at once with the package
// untouched and nothing left beside it.
TEST_F(Install, downloads_past_a_bound_stop_before_the_disk_fills) {
    write_tar_gz(dir / "new.tar.gz", package_entries("pkg", "new"));
    const std::string signature = sign_file(key, dir / "new.tar.gz");
    const struct {
        Reply reply;
        const char* error_part;
    } cases[] = {
        {{200, "", Send::Endless}, "larger than an update may be"},
        {{200, "", Send::Announces, 1536ull * 1024 * 1024}, "larger than an update may be"},
    };
    for (const auto& c : cases) {
        // Both cases pass the same valid signature, so only the size bound can end them.
        server.set("/u.tar.gz", c.reply);
        const auto result = install_release(package, {"9.0", server.base() + "/u.tar.gz", signature},
                                            key.public_line, [](const Progress&) {});
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().find(c.error_part), std::string::npos) << result.error();
        expect_untouched();
    }
}

// Cancel ends a download that has stalled half way, cleanly.
TEST_F(Install, a_cancelled_download_leaves_the_package_as_it_was) {
    std::string noise(1 << 20, '\0');
    // Random bytes barely compress, so the archive stays about 1 MB. The half that the Held server
    // sends leaves the download waiting mid-body.
    randombytes_buf(noise.data(), noise.size());
    auto entries = package_entries("pkg", "new");
    entries.push_back({"pkg/share/noise.bin", Kind::File, noise});
    write_tar_gz(dir / "new.tar.gz", entries);
    server.set("/u.tar.gz", {200, file_bytes(dir / "new.tar.gz"), Send::Held});
    std::atomic<bool> cancelled{false};
    std::atomic<bool> arriving{false};
    // install_release runs on another thread with the cancel flag. The main thread waits for the
    // first progress event, so bytes have arrived before the flag is set.
    auto running = std::async(std::launch::async, [&] {
        return install_release(
            package, {"9.0", server.base() + "/u.tar.gz", sign_file(key, dir / "new.tar.gz")},
            key.public_line, [&](const Progress&) { arriving = true; }, &cancelled);
    });
    while (!arriving)
        std::this_thread::yield();
    cancelled = true;
    // The server is never released, so this result comes back only because of the cancel flag.
    const auto result = running.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kDownloadCancelled);
    expect_untouched();
}

// Each link looks inside on its own; through the first, the second leaves the package.
TEST_F(Install, a_chain_of_links_out_of_the_package_is_refused) {
    auto entries = package_entries("pkg", "new");
    entries.push_back({"pkg/share/a", Kind::Symlink, "", "."});
    // Read as text from share, "a/../.." ends at the package root. But a resolves to share itself,
    // so a/.. is the package root and the final .. leaves it.
    entries.push_back({"pkg/share/b", Kind::Symlink, "", "a/../.."});
    const auto result = install(entries);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("a link that points outside it: share/b"), std::string::npos)
        << result.error();
    expect_untouched();
}

TEST_F(Install, plain_http_is_refused) {
    write_tar_gz(dir / "new.tar.gz", package_entries("pkg", "new"));
    // No archive is served for this address. Only the old package staying intact is checked, not
    // the error text.
    const auto result = install_release(package, {"9.0", "http://127.0.0.1:9/u.tar.gz", "x"},
                                        key.public_line, [](const Progress&) {});
    ASSERT_FALSE(result);
    expect_untouched();
}

} // namespace
