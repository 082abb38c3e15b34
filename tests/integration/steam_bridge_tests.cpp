// The Steam commands through the test bridge, run as the packaged program,
// with a fake Steam folder in a temporary HOME: two accounts, one of them
// with a list another tool wrote.
#include "formats/png.hpp"
#include "steam/shortcuts.hpp"
#include "support/support.hpp"

#include "steam/steam_fixtures.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <random>

using namespace testing_support;
using namespace steam_fixtures;

namespace {

// A temporary HOME with a fake Steam folder. Account 111 holds a shortcuts list with one entry
// from another tool; account 222 has an empty config folder and no list.
struct SteamHome {
    TempDir home;
    fs::path steam = steam_of(home);
    fs::path data_root = data_root_of(home);
    fs::path config(const char* id) const { return steam / "userdata" / id / "config"; }

    SteamHome() {
        write_text(config("111") / "shortcuts.vdf", list_file(foreign("0", "other game")));
        fs::create_directories(config("222"));
    }

    // Every file below the Steam folder and the data root's steam folder, with its bytes.
    std::map<fs::path, std::string> files() const {
        std::map<fs::path, std::string> out;
        for (const fs::path& top : {steam, data_root / "steam"}) {
            // The data root's steam folder exists only after steam_add, so a missing top is
            // skipped rather than iterated.
            if (!fs::exists(top))
                continue;
            for (const auto& e : fs::recursive_directory_iterator(top)) {
                if (e.is_regular_file())
                    out[e.path()] = read_text(e.path());
            }
        }
        return out;
    }
};

// Returns the names in an account's grid folder, sorted, or nothing when the folder is missing.
std::vector<fs::path> grid_files(const fs::path& config) {
    std::vector<fs::path> out;
    if (fs::exists(config / "grid"))
        for (const auto& e : fs::directory_iterator(config / "grid"))
            out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// A stand-in Steam client: a copy of sleep named "steam", found only by a
// pgrep that looks at processes carrying this run's mark, so a fake Steam of
// a suite running beside this one never counts. The mark is the fraction of
// the seconds it sleeps: BSD's sleep takes a single operand.
class FakeSteam {
  public:
    // Puts a pgrep wrapper in m_bin. It runs the real /usr/bin/pgrep with the same arguments and
    // exits 0 only if some match carries the mark in its command line. path_env puts m_bin first
    // on PATH so the bridge finds the wrapper.
    explicit FakeSteam(const fs::path& dir) : m_bin(dir / "bin") {
        std::random_device random;
        // Two random numbers joined make the mark that tells this run's process apart.
        m_mark = std::to_string(random()) + std::to_string(random());
        fs::create_directories(m_bin);
        fs::copy_file("/bin/sleep", dir / "steam");
        m_program = dir / "steam";
        write_script(m_bin / "pgrep",
                     "for pid in $(/usr/bin/pgrep \"$@\"); do\n"
                     "  /bin/ps -o args= -p \"$pid\" | grep -q '" +
                         m_mark +
                         "' && exit 0\n"
                         "done\nexit 1");
    }
    ~FakeSteam() { stop(); }

    void start() {
        // Sleeps 600 seconds plus the mark as a fraction, long enough to outlast the test; stop()
        // ends it sooner.
        platform::Command command(m_program.string(), {"600." + m_mark});
        // value() throws if the spawn failed, so a broken setup stops the test here.
        m_child = platform::spawn(command).value();
        m_running = true;
    }
    // m_running makes stop idempotent, so the destructor can run after an explicit stop.
    void stop() {
        if (!m_running)
            return;
        ::kill(m_child.pid, SIGKILL);
        platform::wait(m_child.pid);
        m_running = false;
    }
    std::pair<std::string, std::string> path_env() const {
        return {"PATH", m_bin.string() + ":" + std::getenv("PATH")};
    }

  private:
    fs::path m_bin, m_program;
    std::string m_mark;
    platform::Child m_child;
    bool m_running = false;
};

} // namespace

TEST(SteamBridge, add_and_remove_in_every_account) {
    ASSERT_TRUE(fs::exists("/usr/bin/pgrep"));
    SteamHome h;
    TempDir pkg;
    FakeSteam fake(pkg / "fake");
    // The copy is registered in the settings as the only game path before any Steam command runs.
    const fs::path copy = make_copy(h.home.path());
    Bridge bridge(h.home.path(), {}, {fake.path_env()}, packaged_bridge(pkg / "Vesperun"));
    Json settings = bridge.value("get_settings");
    settings["gamePaths"] = Json::array({copy.string()});
    bridge.value("save_settings", {{"settings", settings}});

    EXPECT_EQ(bridge.value("steam_status"), (Json{{"available", true},
                                                  {"installed", true},
                                                  {"running", false},
                                                  {"users", 2},
                                                  {"added", 0}}));

    // While Steam runs nothing is touched.
    const auto untouched = h.files();
    fake.start();
    // Polls because the newly spawned process may not show up to the bridge at once.
    ASSERT_TRUE(eventually([&] { return bridge.value("steam_status")["running"] == true; }));
    EXPECT_EQ(bridge.error("steam_add"), "steam-running");
    EXPECT_EQ(bridge.error("steam_remove"), "steam-running");
    EXPECT_EQ(h.files(), untouched);
    fake.stop();

    EXPECT_EQ(bridge.value("steam_add"), (Json{{"users", 2}, {"art", true}}));
    const fs::path script = h.data_root / "steam/play-vesperun";
    const std::string text = read_text(script);
    // The launch script must exec the packaged launcher by its absolute path, single-quoted so the
    // spaces in the package path survive.
    EXPECT_NE(text.find("exec '" + (pkg / "Vesperun/bin/vesperun1-launcher").string() +
                        "' --play --exit-with-game\n"),
              std::string::npos)
        << text;
    // The art file names derive from the app id of the target made from the script. grid_files
    // sorts, so the expected order puts the hash file first and names[0] last.
    const steam::Target target = steam::make_target(script);
    const auto names = steam::art_names(steam::appid(target));
    for (const char* id : {"111", "222"}) {
        EXPECT_EQ(grid_files(h.config(id)),
                  (std::vector<fs::path>{".vesperun1-art.sha256", names[1], names[2], names[3],
                                         names[4], names[0]}))
            << id;
        const std::string hero = read_text(h.config(id) / "grid" / names[2]);
        EXPECT_EQ(decode_png(byte_span(hero))->width, 1920u);
    }
    const std::string list = read_text(h.config("111") / "shortcuts.vdf");
    // The other tool's entry survives verbatim inside the rewritten list.
    EXPECT_NE(list.find(foreign("0", "other game")), std::string::npos);
    EXPECT_EQ(bridge.value("steam_status")["added"], 2);

    // Nothing new the second time.
    const auto after_add = h.files();
    // A second add changes no byte anywhere in either tree.
    EXPECT_EQ(bridge.value("steam_add"), (Json{{"users", 2}, {"art", true}}));
    EXPECT_EQ(h.files(), after_add);

    // Remove returns the number of accounts it changed. Account 111 gets its original list back
    // byte for byte, 222 keeps an empty list file, the art and the script go, and a second remove
    // counts 0.
    EXPECT_EQ(bridge.value("steam_remove"), 2);
    EXPECT_EQ(read_text(h.config("111") / "shortcuts.vdf"), list_file(foreign("0", "other game")));
    EXPECT_EQ(read_text(h.config("222") / "shortcuts.vdf"), list_file(""));
    EXPECT_TRUE(grid_files(h.config("111")).empty());
    EXPECT_FALSE(fs::exists(script));
    EXPECT_EQ(bridge.value("steam_status")["added"], 0);
    EXPECT_EQ(bridge.value("steam_remove"), 0);
}

// Without packaged_bridge the bridge runs as a development build: Steam is unavailable and
// steam_add refuses. Packaged but with no Steam folder, add explains why and remove does nothing,
// returning 0.
TEST(SteamBridge, development_build_and_no_accounts) {
    TempDir home;
    Bridge bridge(home.path());
    EXPECT_EQ(bridge.value("steam_status"), (Json{{"available", false},
                                                  {"installed", false},
                                                  {"running", false},
                                                  {"users", 0},
                                                  {"added", 0}}));
    EXPECT_EQ(bridge.error("steam_add"), "Add to Steam needs the packaged app");

    TempDir pkg;
    Bridge packaged(home.path(), {}, {}, packaged_bridge(pkg / "Vesperun"));
    EXPECT_EQ(packaged.error("steam_add"),
              "Steam is not installed here, or nobody has signed in to it yet");
    EXPECT_EQ(packaged.value("steam_remove"), 0);
}

TEST(SteamBridge, quit_asks_the_client_and_reports_a_failure) {
    TempDir home, bin;
    write_script(bin / "steam", "echo \"$@\" > \"$HOME/asked\"\nexit ${STEAM_EXIT:-0}");
    const std::pair<std::string, std::string> path = {"PATH", bin.path().string() + ":" +
                                                                  std::getenv("PATH")};
    {
        Bridge bridge(home.path(), {}, {path});
        EXPECT_EQ(bridge.value("steam_quit"), Json());
        EXPECT_EQ(read_text(home / "asked"), "-shutdown\n");
    }
    Bridge failing(home.path(), {}, {path, {"STEAM_EXIT", "3"}});
    // A nonzero exit from the client becomes this error.
    EXPECT_EQ(failing.error("steam_quit"), "Steam did not answer");
}
