#pragma once
// Helpers shared by the tests: temporary folders, environment changes that
// undo themselves, fake programs, files, and a client for the test bridge.
#include "app/app.hpp"
#include "app/event_sink.hpp"
#include "app/json.hpp"
#include "app/result.hpp"
#include "platform/process.hpp"
#include "settings/places.hpp"
#include "settings/settings_file.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

/// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& rest) const { return m_path / rest; }

  private:
    fs::path m_path;
};

/// Sets (or, with nullopt, unsets) a variable for the scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

/// Polls until the condition holds; false when it still does not after `limit`.
/// The limit is generous on purpose: it only ends a test that would hang.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

/// Every test program starts with fake `pgrep` and `ps` first on PATH that
/// find nothing running, so no test depends on what else runs on the machine.
/// A test that must look at the real process list holds this for its scope.
class RealProbes {
  public:
    RealProbes();
    ~RealProbes();
    RealProbes(const RealProbes&) = delete;
    RealProbes& operator=(const RealProbes&) = delete;

  private:
    std::string m_quiet_path;
};

/// The launcher's data root, the Steam folder and RPCS3's folder for a test's
/// HOME, where this host keeps them (no XDG variable set).
fs::path data_root_of(const fs::path& home);
fs::path steam_of(const fs::path& home);
fs::path rpcs3_of(const fs::path& home);
inline fs::path data_root_of(const TempDir& home) {
    return data_root_of(home.path());
}
inline fs::path steam_of(const TempDir& home) {
    return steam_of(home.path());
}
inline fs::path rpcs3_of(const TempDir& home) {
    return rpcs3_of(home.path());
}

void write_text(const fs::path& path, std::string_view text);
std::string read_text(const fs::path& path);
/// Writes an executable shell script.
void write_script(const fs::path& path, std::string_view body);

/// A binary PARAM.SFO with text entries (128-byte slots) and `*` file flags.
std::string binary_sfo(const std::vector<std::pair<std::string, std::string>>& texts,
                       const std::vector<std::pair<std::string, uint32_t>>& starred = {});
/// A byte string from small numbers, for hand-made fixtures.
std::string bytes_of(std::initializer_list<int> list);

/// Writes a binary PARAM.SFO with text entries.
void write_sfo(const fs::path& path,
               const std::vector<std::pair<std::string, std::string>>& entries);

/// Events and lifecycle requests that go nowhere, for commands run without a window.
class NullEvents final : public EventSink, public Lifecycle {
  public:
    void emit(std::string_view, const Json&) override {}
    void exit_app(int) override {}
    void restart_app() override {}
};

/// An application whose events and lifecycle requests go nowhere.
AppPtr null_app();
/// Runs a command of the real command table on this thread, as the bridge would.
Result<Json> run_table_command(std::string_view name, const Json& args);

/// A run of the launcher program: its exit code and standard output.
/// How a crash test's child ended: killed at its kill point, or run to its
/// end with an exit code.
struct CrashRun {
    bool killed = false;
    int code = 0;
};
/// Runs a crash-test child (its output dropped, its errors shown) and waits for it.
CrashRun run_crash_child(const std::string& program, const std::vector<std::string>& args);
/// The file's text, or none when it does not exist.
std::optional<std::string> text_if_present(const fs::path& path);

struct LauncherRun {
    int code = -1;
    std::string out;
};
/// Runs the launcher with HOME at `home` and the given arguments and extra environment.
LauncherRun run_launcher(const fs::path& home, std::vector<std::string> args,
                         std::vector<std::pair<std::string, std::string>> env = {});
/// The same with another copy of the launcher program.
LauncherRun run_launcher_at(const fs::path& program, const fs::path& home,
                            std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> env = {});
/// A package folder at `dir` (bin/ and its identity file) holding a copy of
/// the test bridge; gives the copy's path, which reports `dir` as its package.
fs::path packaged_bridge(const fs::path& dir);
/// A synthetic game copy made by the stand-in port's make-copy, below `dir`.
fs::path make_copy(const fs::path& dir);
/// Prepares the stand-in port into `home` (fast build); gives the copy used.
fs::path prepare_stand_in(const fs::path& home);

/// The test bridge with HOME at a temporary folder, ended with the scope.
class Bridge {
  public:
    /// This build's test bridge.
    explicit Bridge(const fs::path& home, std::vector<std::string> args = {},
                    std::vector<std::pair<std::string, std::string>> env = {});
    /// `program` is the test bridge to start: a copy of it inside a package
    /// folder (`packaged_bridge`).
    Bridge(const fs::path& home, std::vector<std::string> args,
           std::vector<std::pair<std::string, std::string>> env, const fs::path& program);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    /// The bridge's whole answer: {"ok": ..., "value" | "error": ...}.
    Json call(const std::string& cmd, Json args = Json::object());
    /// The value of a call that must succeed.
    Json value(const std::string& cmd, Json args = Json::object());
    /// The error text of a call that must fail.
    std::string error(const std::string& cmd, Json args = Json::object());
    /// The bridge's answer to a call body sent as it is, for bodies no Json
    /// value could hold (too deep, not JSON at all).
    Json post(const std::string& body);
    /// A request with an arbitrary token; gives the HTTP status.
    int status_with_token(const std::string& token);
    /// Queues an answer for the next native dialog.
    void queue_dialog(const Json& answer);
    /// Ends the bridge and gives its exit code.
    int stop();
    /// The bridge's exit code when it ends by itself within the time.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);

    /// The next event of that name within the time, or nothing.
    std::optional<Json> wait_event(const std::string& name,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
    /// Every event received so far, in order, as (name, payload).
    std::vector<std::pair<std::string, Json>> events();

    int port() const { return m_port; }
    const std::string& token() const { return m_token; }

  private:
    platform::Child m_child;
    int m_port = 0;
    std::string m_token;
    bool m_running = false;
    struct EventLog;
    std::shared_ptr<EventLog> m_events;
    std::thread m_listener;
};

/// The "game-exit" event of a game that exited by itself with this code.
Json exited_event(int code);
/// The "game-exit" event of a game ended by the signal of that number and name.
Json signal_event(int signal, const std::string& name, bool stopped);

} // namespace testing_support
