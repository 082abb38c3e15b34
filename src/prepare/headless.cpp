#include "prepare/headless.hpp"

#include "app/text.hpp"
#include "platform/build_tools.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/processes.hpp"
#include "prepare/copy_check.hpp"
#include "prepare/prereqs.hpp"
#include "prepare/rebuild.hpp"
#include "prepare/tracker.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Failure = PrepareFailure;

constexpr std::string_view kNetworkPhrases[] = {
    "could not resolve host", "unable to access",
    "failed to connect",      "connection timed out",
    "connection refused",     "network is unreachable",
    "no route to host",       "temporary failure in name resolution",
    "could not fetch",        "connectionerror",
    "max retries exceeded",
};

std::string collapse_spaces(std::string_view text) {
    std::string out;
    bool in_space = false;
    for (char c : text) {
        const bool space =
            c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (space) {
            in_space = true;
            continue;
        }
        if (in_space && !out.empty())
            out += ' ';
        in_space = false;
        out += c;
    }
    return out;
}

// One channel fed by the two pipe readers.
class LineChannel {
  public:
    void push(std::string line) {
        std::lock_guard guard(m_mutex);
        m_lines.push_back(std::move(line));
        m_wake.notify_one();
    }
    void reader_done() {
        std::lock_guard guard(m_mutex);
        ++m_done;
        m_wake.notify_one();
    }
    enum class Wait { Line, Quiet, Finished };
    Wait next(std::string& line, std::chrono::seconds timeout) {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, timeout, [&] { return !m_lines.empty() || m_done == 2; });
        if (!m_lines.empty()) {
            line = std::move(m_lines.front());
            m_lines.pop_front();
            return Wait::Line;
        }
        return m_done == 2 ? Wait::Finished : Wait::Quiet;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_lines;
    int m_done = 0;
};

// An exclusive advisory lock on prepare.lock, held while the object lives.
class PrepareLock {
  public:
    ~PrepareLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Result<bool> take(const fs::path& file) {
        m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return fail(file_error(file, errno));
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

// The script's line as the front end sees it: no control sequences, and never
// mistaken for one of our progress lines.
std::string output_form(std::string_view line) {
    std::string out = strip_esc(line);
    if (out.starts_with("progress"))
        out = "  " + out;
    return out;
}

struct BuildOutcome {
    int code = -1;
    Tracker tracker;
    std::vector<std::string> last_lines;
};

BuildOutcome follow_build(platform::Child& child, Reporter& reporter, std::ofstream* log) {
    LineChannel channel;
    std::thread out_reader([&] {
        platform::read_lines(child.out, [&](std::string line) { channel.push(std::move(line)); });
        channel.reader_done();
    });
    std::thread err_reader([&] {
        platform::read_lines(child.err, [&](std::string line) { channel.push("LOG " + line); });
        channel.reader_done();
    });
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    reporter.say(stage_text(std::nullopt), 0.03);
    BuildOutcome outcome;
    for (;;) {
        std::string line;
        const auto got = channel.next(line, std::chrono::seconds(5));
        if (got == LineChannel::Wait::Finished)
            break;
        if (got == LineChannel::Wait::Line) {
            const std::string shown = output_form(line);
            say(shown);
            if (log != nullptr)
                *log << shown << '\n' << std::flush;
            outcome.tracker.feed(shown, elapsed());
            outcome.last_lines.push_back(shown);
            if (outcome.last_lines.size() > 400)
                outcome.last_lines.erase(outcome.last_lines.begin());
        }
        const double f = std::clamp(outcome.tracker.fraction(elapsed()), 0.0, 1.0) * 0.96 + 0.03;
        const auto* step = outcome.tracker.current();
        reporter.say(stage_text(step ? std::optional<std::string_view>(step->id) : std::nullopt),
                     f);
    }
    out_reader.join();
    err_reader.join();
    outcome.code = platform::wait(child.pid);
    return outcome;
}

std::optional<Failure> failed(Reporter& reporter, std::string_view message, Failure kind) {
    reporter.fail(message);
    return kind;
}

} // namespace

int exit_code(PrepareFailure kind) {
    return 40 + static_cast<int>(kind) - 1;
}

std::string closing_message(PrepareFailure kind) {
    switch (kind) {
    case Failure::WrongCopy:
        return "This copy of Vesperun can't be used, or none was given. Pick the PlayStation Store "
               "release "
               "(NPQR47213) that RPCS3 installed, then set it up again.";
    case Failure::Prerequisites:
        return "Something the build needs is missing. Install what the lines above name, then set "
               "the game up again.";
    case Failure::Download:
        return "Couldn't download what the build needs (the ps3recomp toolkit or its Python "
               "packages). Check the "
               "internet connection and set the game up again.";
    case Failure::BuildFailed:
        return "Building the game failed. Check there are about 5 GB free, then set it up again: "
               "it continues where "
               "it stopped. install.log in the logs folder says why.";
    case Failure::Busy:
        return "Vesperun is already running, or another setup of it is. Close it or wait for it, "
               "then try again.";
    case Failure::NotBuilt:
        return "";
    case Failure::LauncherProblem:
        return "The Vesperun launcher couldn't start it. Open the launcher itself to see why.";
    }
    return "";
}

void say(std::string_view text) {
    std::cout << text << '\n' << std::flush;
}

std::optional<std::string> Reporter::update(std::string_view text, double x) {
    x = std::max(std::clamp(x, 0.0, 1.0), m_fraction);
    m_fraction = x;
    if (m_written && text == m_last_text && x < m_last_emitted + 0.005 &&
        !(x >= 1 && m_last_emitted < 1))
        return std::nullopt;
    m_written = true;
    m_last_text = text;
    m_last_emitted = x;
    char number[16];
    std::snprintf(number, sizeof number, "%.3f", x);
    return "progress " + std::string(number) + " " + collapse_spaces(text);
}

void Reporter::say(std::string_view text, double x) {
    if (auto line = update(text, x))
        ::say(*line);
}

void Reporter::fail(std::string_view text) {
    m_written = false;
    say(text, m_fraction);
}

PrepareFailure classify(int code, const std::vector<std::string>& missing,
                        const std::vector<std::string>& lines) {
    if (code == 2 || (code != 1 && !missing.empty())) {
        auto any = [&](std::initializer_list<std::string_view> names) {
            return std::any_of(missing.begin(), missing.end(), [&](const std::string& m) {
                return std::find(names.begin(), names.end(), m) != names.end();
            });
        };
        if (missing.empty())
            return Failure::BuildFailed;
        if (any({"game"}))
            return Failure::WrongCopy;
        if (any({"disk"}))
            return Failure::BuildFailed;
        if (any({"out", "toolkit", "patch"}))
            return Failure::LauncherProblem;
        return Failure::Prerequisites;
    }
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    for (const auto phrase : kNetworkPhrases) {
        if (text.find(phrase) != std::string::npos)
            return Failure::Download;
    }
    return Failure::BuildFailed;
}

fs::path install_out(std::string_view setting) {
    const std::string_view dir = trim(setting);
    if (!dir.empty()) {
        const fs::path folder{std::string(dir)};
        std::error_code ec;
        if (fs::is_regular_file(folder / "install.json", ec) || fs::exists(folder / ".rebuild", ec))
            return folder;
    }
    return platform::data_root() / "install";
}

fs::path install_log_path() {
    return platform::data_root() / "logs/install.log";
}

std::optional<PrepareFailure> run_prepare(const std::optional<std::string>& game) {
    Reporter reporter;
    reporter.say("Checking your copy of the game", 0);
    if (!game)
        return failed(reporter,
                      "No copy of the game given: --game <your Vesperun NPQR47213 folder>.",
                      Failure::WrongCopy);
    const auto copy = check_copy(fs::path(*game));
    if (!copy)
        return failed(reporter, copy.error(), Failure::WrongCopy);
    say(copy_line(*copy));
    auto settings = load_settings_strict();
    if (!settings)
        return failed(reporter, "The launcher's settings can't be read: " + settings.error(),
                      Failure::LauncherProblem);

    const fs::path root = platform::data_root();
    std::error_code ec;
    fs::create_directories(root, ec);
    PrepareLock lock;
    auto locked = ec ? Result<bool>(fail(file_error(root, ec))) : lock.take(root / "prepare.lock");
    if (!locked)
        return failed(reporter, "Couldn't write the launcher's folder: " + locked.error(),
                      Failure::LauncherProblem);
    if (!*locked)
        return failed(reporter, "Another setup of Vesperun is already running.", Failure::Busy);
    if (platform::game_running())
        return failed(reporter, "Vesperun is running: close it, then set it up again.",
                      Failure::Busy);
    if (platform::rebuild_running())
        return failed(reporter,
                      "A rebuild of Vesperun is running already (the launcher's Install, or one by "
                      "hand): wait for "
                      "it, then set it up again.",
                      Failure::Busy);
    if (auto remembered = remember_copy(copy->dir); !remembered)
        return failed(reporter,
                      "Couldn't remember the copy in the launcher's settings: " +
                          remembered.error(),
                      Failure::LauncherProblem);

    reporter.say("Checking Apple's Command Line Tools", 0.01);
    if (!platform::clt_installed()) {
        const bool opened = static_cast<bool>(install_clt());
        return failed(reporter,
                      opened ? "Apple's Command Line Tools are needed: finish their installer (it "
                               "just opened), then "
                               "set the game up again."
                             : "Apple's Command Line Tools are needed: run xcode-select --install "
                               "in Terminal, then "
                               "set the game up again.",
                      Failure::Prerequisites);
    }
    const auto python = platform::find_python();
    if (!python)
        return failed(reporter,
                      "Python 3 wasn't found: install the Command Line Tools or Homebrew's "
                      "python@3.12, then set the "
                      "game up again.",
                      Failure::Prerequisites);
    const auto script = platform::rebuild_script_in(platform::resource_dir());
    if (!script)
        return failed(reporter,
                      "The port's rebuild.py isn't in this launcher (a build without port/): "
                      "download the release again.",
                      Failure::LauncherProblem);
    const fs::path out = install_out(settings->installDir);
    const RebuildRequest req{
        {path_text(copy->dir)}, path_text(out), false, false, settings->firmwarePath};
    auto command = rebuild_command(*python, *script, req);
    if (!command)
        return failed(reporter, command.error(), Failure::LauncherProblem);

    std::optional<std::ofstream> log;
    fs::create_directories(install_log_path().parent_path(), ec);
    if (!ec) {
        log.emplace(install_log_path(), std::ios::binary | std::ios::trunc);
        if (!*log)
            log.reset();
    }
    command->out = platform::Stdio::pipe();
    command->err = platform::Stdio::pipe();
    command->group = platform::ProcessGroup::New;
    auto child = platform::spawn(*command);
    if (!child)
        return failed(reporter,
                      "Couldn't start rebuild.py: " + path_text(*python) + ": " + child.error(),
                      Failure::LauncherProblem);
    const BuildOutcome build = follow_build(*child, reporter, log ? &*log : nullptr);

    if (build.code == 0) {
        const auto install = resolve_install(out);
        if (!install || !fs::is_regular_file(fs::path(install->executable), ec))
            return failed(reporter,
                          "The rebuild ended, but " + path_text(out) + " has no game built.",
                          Failure::BuildFailed);
        auto saved = [&]() -> Result<void> {
            Settings s = TRY(load_settings_strict());
            s.installDir = path_text(out);
            return write_settings_file(s);
        }();
        if (!saved)
            return failed(reporter,
                          "The game is built, but the launcher's settings couldn't be written: " +
                              saved.error(),
                          Failure::LauncherProblem);
        reporter.say("Ready to play", 1);
        return std::nullopt;
    }
    const Failure kind = classify(build.code, build.tracker.missing(), build.last_lines);
    std::string message;
    if (build.code == 2 && !build.tracker.missing_text().empty()) {
        message = "Missing: ";
        for (size_t i = 0; i < build.tracker.missing_text().size(); ++i)
            message += (i ? "; " : "") + build.tracker.missing_text()[i];
    } else if (!build.tracker.errors().empty()) {
        message = build.tracker.errors().back();
    } else {
        const auto* step = build.tracker.current();
        message = stage_text(step ? std::optional<std::string_view>(step->id) : std::nullopt) +
                  " failed (code " + std::to_string(build.code) + ").";
    }
    reporter.fail(message);
    say("The setup's log: " + path_text(install_log_path()));
    return kind;
}

int prepare_main(const std::optional<std::string>& game) {
    const auto failure = run_prepare(game);
    if (!failure)
        return 0;
    say("");
    say("Exit code " + std::to_string(exit_code(*failure)) + ": " + closing_message(*failure));
    return exit_code(*failure);
}
