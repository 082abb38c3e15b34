// The launcher's self-update end to end: a package made by scripts/package,
// the real core serving commands from inside it (the test bridge placed in
// the package's bin/), a newer signed archive from a loopback HTTPS server.
#include "app/encoding.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatch.hpp"
#include "support/support.hpp"
#include "support/update_fixtures.hpp"
#include "update/package_swap.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <thread>

using namespace testing_support;

namespace {

constexpr const char* kUpdated =
    "the app was updated: restart it first (Updates > Restart to finish)";

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Json rebuild_request(const fs::path& home) {
    return Json{{"games", {(home / "copy").string()}},
                {"out", (home / "out").string()},
                {"dryRun", false},
                {"force", false},
                {"firmware", ""}};
}

// Runs a program with stdout discarded and fails the test unless it started and exited 0. ASSERT
// in a void helper returns only from the helper, so the caller carries on.
void run_ok(const std::string& program, std::vector<std::string> args) {
    platform::Command command(program, std::move(args));
    command.out = platform::Stdio::null();
    const auto code = platform::run(command);
    ASSERT_TRUE(code && *code == 0) << program;
}

// Everything in a folder, as relative path -> bytes (links as their target).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Links are checked first because is_regular_file follows them, so a link would otherwise
        // be read as its target's bytes. Folders are recorded as "/".
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = file_bytes(entry.path());
        else
            files[name] = "/";
    }
    return files;
}

// SetUp builds the package, puts the test bridge in its bin, packs and signs a newer release and
// snapshots the package. bridge() starts the bridge lazily, so a test can publish a different
// release before the first command.
class SelfUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        run_ok(VESPERUN_SOURCE_DIR "/scripts/package", {package.string(), VESPERUN_BINARY_DIR});
        ASSERT_TRUE(fs::exists(package.string() + ".tar.gz"));
        // The bridge serves the core from inside the package, so the core
        // sees the package as the one it runs from.
        fs::copy_file(VESPERUN_TESTBRIDGE, package / "bin/vesperun1-testbridge");

        // The newer release: the same package with a mark of its own, packed the same way.
        const fs::path next = dir / "next" / package.filename();
        fs::create_directories(next.parent_path());
        // cp -a keeps links and modes, so the newer release differs from the package only by its
        // marker file.
        run_ok("cp", {"-a", package.string(), next.string()});
        write_text(next / "share/vesperun1-launcher/new-release", "99");
        // Packing from next's parent makes the archive's top folder the package folder's name.
        make_archive(next.parent_path(), {package.filename().string()});
        // The snapshot is taken after the bridge copy, so expect_untouched compares against the
        // package as the tests start.
        before = snapshot(package);
    }

    // Packs `names` below `folder` into dir/u.tar.gz, signs it and serves both.
    void make_archive(const fs::path& folder, std::vector<std::string> names) {
        std::vector<std::string> args = {"-C", folder.string(), "-czf", archive.string()};
        args.insert(args.end(), names.begin(), names.end());
        run_ok("tar", args);
        publish(sign_file(key, archive));
    }

    // The manifest names version 99.0.0, the archive's URL and the signature in base64. send
    // selects how the server delivers the archive.
    void publish(const std::string& signature, Send send = Send::Whole) {
        server.set("/releases/download/updater/latest.json",
                   {200, manifest_json("99.0.0", server.base() + "/u.tar.gz", base64(signature))});
        server.set("/u.tar.gz", {200, file_bytes(archive), send});
    }

    Bridge& bridge() {
        if (!m_bridge) {
            // The bridge runs the copy inside the package. Environment variables point it at the
            // loopback server, the test public key and the server's certificate.
            m_bridge = std::make_unique<Bridge>(
                home.path(), std::vector<std::string>{},
                std::vector<std::pair<std::string, std::string>>{
                    {"VESPERUN1_TEST_RELEASES", server.base() + "/releases"},
                    {"VESPERUN1_TEST_UPDATE_KEY", key.public_line},
                    {"VESPERUN1_TEST_CA", server.certificate().string()},
                    {"CURL_CA_BUNDLE", server.certificate().string()}},
                package / "bin/vesperun1-testbridge");
        }
        return *m_bridge;
    }

    // The package must match its snapshot with no staging or previous folder beside it, and an
    // offline check must report no pending install.
    void expect_untouched() {
        EXPECT_EQ(snapshot(package), before);
        EXPECT_FALSE(fs::exists(staging_of(package)));
        EXPECT_FALSE(fs::exists(previous_of(package)));
        EXPECT_EQ(bridge().value("check_updates", {{"online", false}})["installedPending"], Json());
    }

    TempDir dir, home, certs;
    fs::path package = dir / "Vesperun launcher";
    fs::path archive = dir / "u.tar.gz";
    ReleaseServer server{certs.path()};
    SigningKey key = make_signing_key();
    std::map<std::string, std::string> before;
    std::unique_ptr<Bridge> m_bridge;
};

TEST_F(SelfUpdate, installs_a_signed_newer_release_with_progress_and_then_refuses_rebuilds) {
    // Held makes the server pause the download until release().
    publish(sign_file(key, archive), Send::Held);
    const Json info = bridge().value("check_updates", {{"online", true}});
    EXPECT_EQ(info["newerRelease"], true);
    EXPECT_EQ(info["installBlocker"], Json()) << info.dump();
    EXPECT_EQ(info["latestVersion"], "99.0.0");

    // Waits for the first progress event, when the install is under way, and checks that a rebuild
    // is refused then. It releases the server even without an event, so install_update cannot
    // hang.
    std::thread release_when_halfway([&] {
        // While the download waits halfway, the install is under way.
        const auto first = bridge().wait_event("update-progress");
        if (first) {
            EXPECT_EQ(bridge().error("start_rebuild", {{"req", rebuild_request(home.path())}}),
                      "the app is updating: wait for it to finish");
        }
        server.release();
    });
    const Json answer = bridge().call("install_update");
    release_when_halfway.join();
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["value"], "99.0.0");

    std::vector<Json> progress;
    for (const auto& [name, payload] : bridge().events())
        if (name == "update-progress")
            progress.push_back(payload);
    // At least the first download event, a final complete download event and the install event.
    ASSERT_GE(progress.size(), 3u);
    const uint64_t size = fs::file_size(archive);
    EXPECT_EQ(progress.front()["phase"], "download");
    EXPECT_EQ(progress.front()["total"], size);
    EXPECT_EQ(progress[progress.size() - 2],
              (Json{{"downloaded", size}, {"total", size}, {"phase", "download"}}));
    // The install phase reports 0 downloaded and a null total.
    EXPECT_EQ(progress.back(), (Json{{"downloaded", 0}, {"total", nullptr}, {"phase", "install"}}));

    EXPECT_EQ(read_text(package / "share/vesperun1-launcher/new-release"), "99");
    // The old package is kept as previous and staging is removed.
    EXPECT_TRUE(fs::exists(previous_of(package) / "bin/vesperun1-launcher"));
    EXPECT_FALSE(fs::exists(staging_of(package)));
    EXPECT_EQ(bridge().value("check_updates", {{"online", false}})["installedPending"], "99.0.0");
    // Once an update is installed, rebuilds are refused until the app restarts.
    EXPECT_EQ(bridge().error("start_rebuild", {{"req", rebuild_request(home.path())}}), kUpdated);
    // The new program knows itself as the package.
    const LauncherRun status =
        run_launcher_at(package / "bin/vesperun1-launcher", home.path(), {"--status"});
    ASSERT_EQ(status.code, 0);
    EXPECT_EQ(Json::parse(status.out)["appBundle"], package.string());
}

// Each case publishes a bad release. install_update must fail with a message containing error_part
// and leave the package, staging, previous and the paths outside it as they were.
TEST_F(SelfUpdate, failed_installs_leave_the_package_as_it_was) {
    const SigningKey stranger = make_signing_key();
    const std::string good_signature = sign_file(key, archive);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* error_part;
    };
    const std::vector<Case> cases = {
        {"bad signature", [&] { publish(sign_file(stranger, archive)); }, "another key"},
        {"cut download", [&] { publish(good_signature, Send::Cut); }, "the download failed"},
        {"../evil",
         [&] {
             // An archive with a name that climbs out of the package folder, signed with the right
             // key so that only the name check can refuse it.
             write_tar_gz(archive, {{"pkg/", TarEntry::Kind::Folder},
                                    {"../evil", TarEntry::Kind::File, "x"}});
             publish(sign_file(key, archive));
         },
         "climbs out"},
        {"absolute path",
         [&] {
             write_tar_gz(archive, {{"pkg/", TarEntry::Kind::Folder},
                                    {(dir / "abs-evil").string(), TarEntry::Kind::File, "x"}});
             publish(sign_file(key, archive));
         },
         "absolute name"},
    };
    for (const Case& c : cases) {
        c.arrange();
        const std::string error = bridge().error("install_update");
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.what << ": " << error;
        expect_untouched();
        EXPECT_FALSE(fs::exists(dir / "abs-evil"));
        EXPECT_FALSE(fs::exists(dir / "evil"));
    }
    // After every failure "updating" is clear again: another attempt starts and succeeds.
    make_archive(dir / "next", {package.filename().string()});
    EXPECT_EQ(bridge().value("install_update"), "99.0.0");
}

} // namespace

namespace {

// Remembers restart requests instead of acting on them.
class RecordingLifecycle final : public EventSink, public Lifecycle {
  public:
    void emit(std::string_view, const Json&) override {}
    void exit_app(int) override {}
    void restart_app() override { ++restarts; }
    // Counts the restart and remembers which program it would have started.
    void restart_app_from(const std::filesystem::path& program) override {
        ++restarts;
        started = program;
    }
    int restarts = 0;
    fs::path started;
};

// restart_app is refused while a game pid is recorded, then while a rebuild pid is set, and no
// restart happens. With neither set and an updated package recorded, it restarts once from that
// package's launcher.
TEST(RestartApp, waits_for_the_game_and_the_rebuild_then_starts_the_new_package) {
    auto lifecycle = std::make_shared<RecordingLifecycle>();
    const AppPtr app = AppHandle::create(lifecycle, lifecycle, host_places());
    const CommandTable table = build_command_table();
    const auto restart = [&] {
        return run_command(*table.find("restart_app"), *app, Json::object());
    };

    // A real process stands in for the running game.
    platform::Command sleeper("sleep", {"30"});
    // A new process group lets kill_tree end the sleeper and anything it starts.
    sleeper.group = platform::ProcessGroup::New;
    auto game = platform::spawn(sleeper);
    ASSERT_TRUE(game);
    app->state.game.assume_running(game->pid);
    EXPECT_EQ(restart().error(), "blocked:game");
    platform::kill_tree(game->pid);
    (void)platform::wait(game->pid);
    // Clears the game state so the next refusal can only come from the rebuild.
    app->state.game.ended();
    // Any rebuild pid that is set blocks the restart; this one names no process.
    app->state.rebuild_pid.set(4242);
    EXPECT_EQ(restart().error(), "blocked:rebuild");
    EXPECT_EQ(lifecycle->restarts, 0);

    app->state.rebuild_pid.set(std::nullopt);
    app->state.updated_package.set(fs::path("/opt/Vesperun"));
    ASSERT_TRUE(restart());
    EXPECT_EQ(lifecycle->restarts, 1);
    // The started program is bin/vesperun1-launcher under the updated package path.
    EXPECT_EQ(lifecycle->started, fs::path("/opt/Vesperun/bin/vesperun1-launcher"));
}

} // namespace
