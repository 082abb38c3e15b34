/*
 * Implements the shared test helpers: scoped temporary folders and environment variables, polling,
 * file and script writers, PARAM.SFO builders, and runners for the launcher and for crash-test
 * children. Before any test runs, a gtest global environment puts fake `pgrep` and `ps` first on
 * PATH. It keeps the real PATH in a static, which `RealProbes` swaps back in for its scope. The
 * launcher runners give the child a test HOME and strip the variables that would move its folders
 * elsewhere.
 */
#include "support/support.hpp"

#include "app/thread_pool.hpp"
#include "formats/psf.hpp"
#include "lib/dispatch.hpp"
#include "platform/folders.hpp"
#include "settings/places.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

fs::path data_root_of(const fs::path& home) {
    return platform::app_data_dir_in(home) / "vesperun1-recomp";
}

fs::path steam_of(const fs::path& home) {
    return platform::app_data_dir_in(home) / "Steam";
}

fs::path rpcs3_of(const fs::path& home) {
    return platform::rpcs3_dir_in(home);
}

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself, so `pattern` then holds the
    // created folder's name.
    std::string pattern = (fs::temp_directory_path() / "vesperun-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // The canonical form resolves any symbolic links in the temporary folder's path.
    m_path = fs::canonical(pattern);
}

TempDir::~TempDir() {
    // Every error lands in `ec` and is dropped, so the destructor never throws.
    std::error_code ec;
    // Make read-only folders made by a test removable.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::end(it);
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    // A variable that was set, even to an empty string, gets that value back; one that was unset
    // is unset again.
    if (const char* old = std::getenv(m_name.c_str()))
        m_old = old;
    if (value)
        ::setenv(m_name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is checked at least once, even with a zero limit, and then about every 10 ms
    // until the limit has passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

namespace {

// Installs the probe fakes before the first test and keeps the real PATH.
class QuietProbes final : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // When PATH is unset, it falls back to the usual system folders so the real tools can
        // still be found.
        s_real_path = path ? path : "/usr/bin:/bin";
        m_bin.emplace();
        // The fake `pgrep` exits 1, its answer for no match, and the fake `ps` prints nothing.
        write_script(*m_bin / "pgrep", "exit 1\n");
        write_script(*m_bin / "ps", "exit 0\n");
        ::setenv("PATH", (m_bin->path().string() + ":" + s_real_path).c_str(), 1);
    }
    // PATH is restored before the folder holding the fakes is removed.
    void TearDown() override {
        ::setenv("PATH", s_real_path.c_str(), 1);
        m_bin.reset();
    }

    // Shared with `RealProbes`, which can only give the real PATH back once `SetUp` has filled
    // this; before that it is empty.
    static inline std::string s_real_path;

  private:
    std::optional<TempDir> m_bin;
};

// gtest takes ownership of the environment, and registering it during static initialisation makes
// its SetUp run before the first test.
[[maybe_unused]] const auto* const kQuietProbes =
    ::testing::AddGlobalTestEnvironment(new QuietProbes);

} // namespace

RealProbes::RealProbes() {
    const char* path = std::getenv("PATH");
    // Remembers the PATH in force, normally the one with the fakes, so the destructor can put it
    // back.
    m_quiet_path = path ? path : "";
    ::setenv("PATH", QuietProbes::s_real_path.c_str(), 1);
}

RealProbes::~RealProbes() {
    ::setenv("PATH", m_quiet_path.c_str(), 1);
}

void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // Binary mode writes the text byte for byte, and any earlier content is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_script(const fs::path& path, std::string_view body) {
    write_text(path, "#!/bin/sh\n" + std::string(body) + "\n");
    // Replaces the permissions rather than adding to them: the owner may run the script, and group
    // and others may only read it.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

std::string binary_sfo(const std::vector<std::pair<std::string, std::string>>& texts,
                       const std::vector<std::pair<std::string, uint32_t>>& starred) {
    std::vector<PsfEntry> entries;
    for (const auto& [key, value] : texts) {
        // Each text entry gets a 128-byte slot, and `set_str` fills in its value.
        PsfEntry entry{key, {}, 128, kPsfText};
        entry.set_str(value);
        entries.push_back(std::move(entry));
    }
    for (const auto& [file, flag] : starred)
        entries.push_back(PsfEntry::integer("*" + file, flag));
    auto written = psf_write(std::move(entries));
    if (!written)
        throw std::runtime_error(written.error());
    return *written;
}

std::string bytes_of(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

void write_sfo(const fs::path& path,
               const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<PsfEntry> psf;
    for (const auto& [key, value] : entries) {
        // The stored text includes its terminating NUL, and the slot is that length rounded up to
        // a multiple of 4: "ABC" takes 4 bytes in a 4-byte slot, and "ABCD" takes 5 bytes in an
        // 8-byte slot.
        PsfEntry e{key, value + std::string(1, '\0'), 0, kPsfText};
        e.max = static_cast<uint32_t>(e.data.size() + 3) / 4 * 4;
        psf.push_back(std::move(e));
    }
    auto bytes = psf_write(std::move(psf));
    if (!bytes)
        throw std::runtime_error(bytes.error());
    write_text(path, *bytes);
}

AppPtr null_app() {
    // One object receives both the events and the lifecycle requests.
    auto events = std::make_shared<NullEvents>();
    return AppHandle::create(events, events, host_places());
}

Result<Json> run_table_command(std::string_view name, const Json& args) {
    const AppPtr app = null_app();
    // Each call builds a fresh application and command table, so no state carries over between
    // calls.
    const CommandTable table = build_command_table();
    const CommandDef* command = table.find(name);
    if (command == nullptr)
        return fail(unknown_command_text(name));
    return run_command(*command, *app, args);
}

LauncherRun run_launcher(const fs::path& home, std::vector<std::string> args,
                         std::vector<std::pair<std::string, std::string>> env) {
    // `VESPERUN_LAUNCHER` is a macro naming the launcher program.
    return run_launcher_at(VESPERUN_LAUNCHER, home, std::move(args), std::move(env));
}

LauncherRun run_launcher_at(const fs::path& program, const fs::path& home,
                            std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> env) {
    platform::Command command(program.string(), std::move(args));
    // HOME comes first, and the caller's extra variables are appended after it.
    command.env = {{"HOME", home.string()}, {"STANDIN_BUILD_SPEED", "200"}};
    command.env.insert(command.env.end(), env.begin(), env.end());
    // Removing these makes the launcher's folders follow HOME, as `data_root_of` and the functions
    // beside it expect.
    command.env_remove = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "RECOMPLAUNCHER", "VESPERUN1_REPO"};
    command.out = platform::Stdio::pipe();
    auto child = platform::spawn(command);
    if (!child)
        throw std::runtime_error("cannot start the launcher: " + child.error());
    LauncherRun run;
    // All output is read before waiting, so a child that fills the pipe is not left blocked while
    // the test waits for it to exit.
    run.out = platform::read_all(child->out);
    run.code = platform::wait(child->pid);
    return run;
}

fs::path make_copy(const fs::path& dir) {
    // The script's output is discarded; only a failure to run it counts.
    auto out = platform::command_stdout(platform::Command(
        std::string(VESPERUN_SOURCE_DIR) + "/port/make-copy", {(dir / "copy").string()}));
    if (!out)
        throw std::runtime_error("make-copy failed");
    return dir / "copy";
}

fs::path prepare_stand_in(const fs::path& home) {
    const fs::path copy = make_copy(home);
    // The launcher's output goes into the error, so a failed preparation shows why it failed.
    const LauncherRun run = run_launcher(home, {"--prepare", "--game", copy.string()});
    if (run.code != 0)
        throw std::runtime_error("preparing the stand-in failed:\n" + run.out);
    return copy;
}

CrashRun run_crash_child(const std::string& program, const std::vector<std::string>& args) {
    platform::Command command(program, args);
    command.out = platform::Stdio::null();
    command.err = platform::Stdio::inherit();
    auto child = platform::spawn(command);
    if (!child)
        throw std::runtime_error(child.error());
    const auto status = platform::wait_status(child->pid);
    using Kind = platform::ExitStatus::Kind;
    // `killed` is true only for death by SIGKILL; any other signal or a normal exit leaves it
    // false, with whatever `code()` reports.
    return {status.kind == Kind::Signaled && status.value == SIGKILL, status.code()};
}

std::optional<std::string> text_if_present(const fs::path& path) {
    if (!fs::exists(path))
        return std::nullopt;
    return read_text(path);
}

} // namespace testing_support
