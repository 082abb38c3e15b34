/*
 * Prepares a game launch without starting it. It resolves the install, requires its executable,
 * picks and empties the log file, runs the backup before play, and builds the start command with
 * no input and both output streams going to the log. Failures up to the log's creation return a
 * `LaunchFailure` of kind NotInstalled or LauncherProblem. A failed backup only records its text
 * in the launch.
 */
#include "session/launch.hpp"

#include "app/clock.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "report/report.hpp"
#include "saves/guard.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::unexpected<LaunchFailure> refused(LaunchProblem kind, std::string text) {
    return std::unexpected(LaunchFailure{kind, std::move(text)});
}

// Creates or empties the log file, so both output streams start from nothing.
Result<void> truncate_log(const fs::path& log) {
    // The descriptor is only needed to create or empty the file and is closed at once; O_CLOEXEC
    // keeps it out of any process spawned meanwhile.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(file_error(log, errno));
    ::close(fd);
    return {};
}

struct LogTarget {
    fs::path path;
    std::optional<fs::path> report;
};

Result<LogTarget> prepare_log(const fs::path& data, PlayMode mode, uint64_t now) {
    // A debug run gets a fresh report folder named by the stamp of `now`, with the log inside it;
    // the returned `report` folder then drives the extra environment and the report's events.
    if (mode == PlayMode::Debug) {
        const fs::path folder =
            TRY(report::create(report::reports_root(data), compact_stamp(now)));
        return LogTarget{folder / "game.log", folder};
    }
    // A normal run always writes data/logs/game.log, creating the folders first.
    const fs::path logs = data / "logs";
    std::error_code ec;
    fs::create_directories(logs, ec);
    if (ec)
        return fail(file_error(logs, ec));
    return LogTarget{logs / "game.log", std::nullopt};
}

} // namespace

std::expected<Launch, LaunchFailure> prepare_launch(const Settings& settings,
                                                    const Places& places, PlayMode mode,
                                                    uint64_t now) {
    auto install = resolve_install(fs::path(settings.installDir));
    if (!install)
        return refused(LaunchProblem::NotInstalled, install.error());
    // An install that resolves but has no executable file still counts as not installed.
    if (!is_file(fs::path(install->executable)))
        return refused(LaunchProblem::NotInstalled, install->executable + ": not built");
    auto log = prepare_log(places.data, mode, now);
    if (!log)
        return refused(LaunchProblem::LauncherProblem, log.error());
    if (auto created = truncate_log(log->path); !created)
        return refused(LaunchProblem::LauncherProblem, created.error());

    Launch launch;
    launch.install = std::move(*install);
    launch.log = log->path;
    launch.report = log->report;
    // The game starts whatever the backup's outcome; the caller tells the user.
    if (auto backup = backup_before_play(settings, places, now); !backup)
        launch.backupError = backup.error();
    else if (*backup)
        launch.backup = (*backup)->id;

    launch.game = run_sh_command(settings, launch.install, places.data);
    platform::Command& command = launch.game.command;
    command.in = platform::Stdio::null();
    command.out = platform::Stdio::to_file(launch.log);
    command.err = platform::Stdio::to_file(launch.log);
    // Each pair goes into both the command and `launch.game.env`, so whatever later reads
    // `game.env` sees the same variables the game was started with.
    if (launch.report) {
        for (auto& pair : report::env(*launch.report)) {
            command.env.push_back(pair);
            launch.game.env.push_back(std::move(pair));
        }
    }
    return launch;
}
