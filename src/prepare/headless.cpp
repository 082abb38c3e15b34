/*
 * Runs the whole setup without a window. Each step reports through one Reporter and turns a
 * refusal into a PrepareFailure. The order is fixed: check the copy, check the settings, take the
 * lock and make sure nothing else is running, remember the copy, find the build tools, run the
 * rebuild script while following its output, then record the install and the build times. The
 * first refusal stops the chain through TRY, and prepare_main turns it into the process exit code.
 */
#include "prepare/headless.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/build_tools.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/processes.hpp"
#include "prepare/build_follow.hpp"
#include "prepare/build_times.hpp"
#include "prepare/copy_check.hpp"
#include "prepare/learned_weights.hpp"
#include "prepare/prereqs.hpp"
#include "prepare/rebuild.hpp"
#include "prepare/tracker.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

#include <cerrno>
#include <expected>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Failure = PrepareFailure;

// An exclusive advisory lock on prepare.lock, held while the object lives.
class PrepareLock {
  public:
    // Closing the descriptor releases the flock, so the lock ends with the object.
    ~PrepareLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Result<bool> take(const fs::path& file) {
        // O_CLOEXEC keeps the lock's descriptor out of child processes, so a build child cannot go
        // on holding the lock after the setup ends.
        m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return fail(file_error(file, errno));
        // LOCK_NB makes a second setup give up at once: EWOULDBLOCK means another holder and is
        // reported as false, while any other error becomes a failure.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EWOULDBLOCK)
            return false;
        return fail(file_error(file, errno));
    }

  private:
    int m_fd = -1;
};

std::string copy_line(const GameCopy& copy) {
    std::string line = "Your copy: " + path_text(copy.dir) + " (NPQR47213";
    if (copy.version)
        line += ", version " + *copy.version;
    return line + ")";
}

} // namespace

fs::path install_out(std::string_view setting, const fs::path& data) {
    const std::string_view dir = trim(setting);
    if (!dir.empty()) {
        const fs::path folder{std::string(dir)};
        std::error_code ec;
        if (fs::is_regular_file(folder / "install.json", ec) || fs::exists(folder / ".rebuild", ec))
            return folder;
    }
    return data / "install";
}

fs::path install_log_path(const fs::path& data) {
    return data / "logs/install.log";
}

namespace {

template <class T> using Step = std::expected<T, Failure>;

// Shows the message before yielding the failure kind, so each step's early return both tells the
// user and classifies the problem.
std::unexpected<Failure> refuse(Reporter& reporter, std::string_view message, Failure kind) {
    reporter.fail(message);
    return std::unexpected(kind);
}

Step<GameCopy> checked_copy(Reporter& reporter, const std::optional<std::string>& game) {
    reporter.say("Checking your copy of the game", 0);
    if (!game)
        return refuse(reporter,
                      "No copy of the game given: --game <your Vesperun NPQR47213 folder>.",
                      Failure::WrongCopy);
    auto copy = check_copy(fs::path(*game));
    if (!copy)
        return refuse(reporter, copy.error(), Failure::WrongCopy);
    say(copy_line(*copy));
    return *copy;
}

// Nothing else may build or play while this setup runs; the lock is held
// until the setup ends.
Step<void> claim(Reporter& reporter, PrepareLock& lock, const fs::path& root) {
    std::error_code ec;
    fs::create_directories(root, ec);
    // An error creating the folder takes the same path as a failure to open the lock file, so both
    // are reported as a folder that can't be written.
    auto locked = ec ? Result<bool>(fail(file_error(root, ec))) : lock.take(root / "prepare.lock");
    if (!locked)
        return refuse(reporter, "Couldn't write the launcher's folder: " + locked.error(),
                      Failure::LauncherProblem);
    // The lock is checked before the running-process checks, so two setups can't both pass them at
    // the same moment.
    if (!*locked)
        return refuse(reporter, "Another setup of Vesperun is already running.", Failure::Busy);
    if (platform::game_running())
        return refuse(reporter, "Vesperun is running: close it, then set it up again.",
                      Failure::Busy);
    if (platform::rebuild_running())
        return refuse(reporter,
                      "A rebuild of Vesperun is running already (the launcher's Install, or one by "
                      "hand): wait for it, then set it up again.",
                      Failure::Busy);
    return {};
}

struct BuildTools {
    fs::path python;
    fs::path script;
};

Step<BuildTools> build_tools(Reporter& reporter) {
    reporter.say("Checking Apple's Command Line Tools", 0.01);
    if (!platform::clt_installed()) {
        // Either way this step refuses; whether the installer could be opened only chooses the
        // wording.
        const bool opened = static_cast<bool>(install_clt());
        return refuse(reporter,
                      opened ? "Apple's Command Line Tools are needed: finish their installer (it "
                               "just opened), then set the game up again."
                             : "Apple's Command Line Tools are needed: run xcode-select --install "
                               "in Terminal, then set the game up again.",
                      Failure::Prerequisites);
    }
    const auto python = platform::find_python();
    if (!python)
        return refuse(reporter,
                      "Python 3 wasn't found: install the Command Line Tools or Homebrew's "
                      "python@3.12, then set the game up again.",
                      Failure::Prerequisites);
    const auto script = platform::rebuild_script_in(platform::resource_dir());
    if (!script)
        return refuse(reporter,
                      "The port's rebuild.py isn't in this launcher (a build without port/): "
                      "download the release again.",
                      Failure::LauncherProblem);
    return BuildTools{*python, *script};
}

// The setup's log, when its folder can be written; the build runs without one otherwise.
std::optional<std::ofstream> open_install_log(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return std::nullopt;
    // Truncating means each setup's log holds only that run.
    std::ofstream log(path, std::ios::binary | std::ios::trunc);
    return log ? std::optional<std::ofstream>(std::move(log)) : std::nullopt;
}

Step<BuildOutcome> run_build(Reporter& reporter, const BuildTools& tools, const GameCopy& copy,
                             const fs::path& out, const std::string& firmware,
                             const fs::path& data) {
    const RebuildRequest req{{path_text(copy.dir)}, path_text(out), false, false, firmware};
    auto command = rebuild_command(tools.python, tools.script, req);
    if (!command)
        return refuse(reporter, command.error(), Failure::LauncherProblem);
    auto log = open_install_log(install_log_path(data));
    // The weights come from this machine's past successful builds, so the bar is weighted before
    // the child starts.
    StageWeights weights = learned_weights(read_build_times(data));
    auto child = spawn_rebuild(std::move(*command));
    if (!child)
        return refuse(reporter,
                      "Couldn't start rebuild.py: " + path_text(tools.python) + ": " +
                          child.error(),
                      Failure::LauncherProblem);
    // A non-zero exit is not refused here: the outcome goes back as a success, and prepare_steps
    // decides from its code.
    return follow_build(*child, reporter, log ? &*log : nullptr, std::move(weights));
}

Step<void> record_install(Reporter& reporter, const fs::path& out, const fs::path& data) {
    const auto install = resolve_install(out);
    // The build counts only if the install resolves and its executable is a file; an exit code of
    // 0 alone is not enough.
    if (!install || !is_file(fs::path(install->executable)))
        return refuse(reporter, "The rebuild ended, but " + path_text(out) + " has no game built.",
                      Failure::BuildFailed);
    const auto saved =
        update_settings_file(data, [&out](Settings& s) { s.installDir = path_text(out); });
    if (!saved)
        return refuse(reporter,
                      "The game is built, but the launcher's settings couldn't be written: " +
                          saved.error(),
                      Failure::LauncherProblem);
    reporter.say("Ready to play", 1);
    return {};
}

std::string build_failure_text(const BuildOutcome& build) {
    const Tracker& tracker = build.tracker;
    // For exit code 2 with missing items, they are joined by "; ": items "A" and "B" give
    // "Missing: A; B". Otherwise the text is the tracker's last error, or else the current stage
    // with the code.
    if (build.code == 2 && !tracker.missing_text().empty()) {
        std::string message = "Missing: ";
        for (size_t i = 0; i < tracker.missing_text().size(); ++i)
            message += (i ? "; " : "") + tracker.missing_text()[i];
        return message;
    }
    if (!tracker.errors().empty())
        return tracker.errors().back();
    const auto* step = tracker.current();
    return stage_text(step ? std::optional<std::string_view>(step->id) : std::nullopt) +
           " failed (code " + std::to_string(build.code) + ").";
}

Step<void> prepare_steps(Reporter& reporter, const std::optional<std::string>& game,
                         const Result<Settings>& settings, const fs::path& data) {
    const GameCopy copy = TRY(checked_copy(reporter, game));
    if (!settings)
        return refuse(reporter, "The launcher's settings can't be read: " + settings.error(),
                      Failure::LauncherProblem);
    // The lock lives in this frame, so it is held through the whole build and released when
    // prepare_steps returns, on any path.
    PrepareLock lock;
    TRY(claim(reporter, lock, data));
    // The copy is remembered before the tools are checked, so a later refusal still leaves the
    // chosen folder in the settings.
    if (auto remembered = remember_copy(copy.dir, data); !remembered)
        return refuse(reporter,
                      "Couldn't remember the copy in the launcher's settings: " +
                          remembered.error(),
                      Failure::LauncherProblem);
    const BuildTools tools = TRY(build_tools(reporter));
    const fs::path out = install_out(settings->installDir, data);
    const BuildOutcome build =
        TRY(run_build(reporter, tools, copy, out, settings->firmwarePath, data));
    if (build.code == 0) {
        // The install is recorded before the build times, so a refusal here leaves the times
        // unrecorded.
        TRY(record_install(reporter, out, data));
        // The game is built whatever becomes of the record: one that can't be
        // written only leaves the next build's progress on the older weights.
        (void)record_build_times(data, build.tracker.durations());
        return {};
    }
    reporter.fail(build_failure_text(build));
    say("The setup's log: " + path_text(install_log_path(data)));
    // The failure kind comes from the exit code, the missing items and the last 400 lines shown.
    return std::unexpected(classify(build.code, build.tracker.missing(), build.last_lines));
}

} // namespace

std::optional<PrepareFailure> run_prepare(const std::optional<std::string>& game,
                                          const Result<Settings>& settings, const Places& places) {
    Reporter reporter;
    auto done = prepare_steps(reporter, game, settings, places.data);
    if (done)
        return std::nullopt;
    return done.error();
}

int prepare_main(const std::optional<std::string>& game, const Result<Settings>& settings,
                 const Places& places) {
    const auto failure = run_prepare(game, settings, places);
    if (!failure)
        return 0;
    // A blank line sets the exit summary apart from the build's output.
    say("");
    say("Exit code " + std::to_string(exit_code(*failure)) + ": " + closing_message(*failure));
    return exit_code(*failure);
}
