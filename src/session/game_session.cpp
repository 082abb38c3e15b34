#include "session/game_session.hpp"

#include "app/activity.hpp"
#include "app/clock.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/folders.hpp"
#include "platform/processes.hpp"
#include "report/debug_run.hpp"
#include "report/report.hpp"
#include "saves/guard.hpp"
#include "session/game_exit.hpp"
#include "session/launch_env.hpp"
#include "session/system_info.hpp"
#include "settings/locations.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void run_waiter(const AppPtr& app, int32_t pid, const std::optional<fs::path>& folder,
                uint64_t start) {
    const platform::ExitStatus status = platform::wait_status(pid);
    const int code = status.code();
    const bool asked = app->state.game.ended();
    app->events.emit("game-exit", game_exit_event(status, asked ? EndAsked::Yes : EndAsked::No));
    if (!folder) {
        if (code == 0 && app->state.exit_with_game.get())
            app->lifecycle.exit_app(0);
        return;
    }
    report::session_exit(*folder, status, start);
    app->events.emit("report-changed", code);
}

// The summary writer and the ticker of a debug run; the run goes on without
// them when they cannot start.
void start_report_activities(const AppPtr& app, const fs::path& folder, const InstallInfo& install,
                             const EnvPairs& env, uint64_t start) {
    (void)start_activity([folder, install, env, start, home = app->places.home] {
        const std::string text = system_info(install, env, start, home);
        std::ofstream(folder / "system.txt", std::ios::binary | std::ios::trunc) << text;
    });
    (void)start_activity([app, folder] {
        report::run_ticker(folder, [&] { return app->state.game.report_live(folder); });
    });
}

} // namespace

Json to_json(const PlayStarted& p) {
    return Json{{"log", p.log},
                {"backup", text_or_null(p.backup)},
                {"backupError", text_or_null(p.backupError)},
                {"report", text_or_null(p.report)}};
}

namespace {

// Between the life's Starting and Running: prepares the launch, starts the
// game and its waiter. On an error nothing runs any more.
Result<PlayStarted> start_game(AppHandle& app, const Settings& settings, PlayMode mode) {
    auto launch = prepare_launch(settings, app.places, mode, now_secs());
    if (!launch)
        return fail(launch.error().text);
    PlayStarted started;
    started.log = path_text(launch->log);
    started.backup = launch->backup;
    started.backupError = launch->backupError;
    GameCommand& game = launch->game;
    game.command.group = platform::ProcessGroup::New;
    auto child = platform::spawn(game.command);
    if (!child)
        return fail(launch->install.runSh + ": " + child.error());
    const int32_t game_pid = child->pid;
    const uint64_t start = now_secs();
    if (launch->report)
        report::record_event(*launch->report, "start", "pid=" + std::to_string(game_pid));
    // Running before the waiter starts, so the waiter's end always comes
    // after it; a stop asked while starting is carried out now.
    if (app.state.game.started(game_pid, launch->log, launch->report))
        platform::kill_tree(game_pid);
    auto waiter = start_activity([app = app.shared_from_this(), game_pid, report = launch->report,
                                  start] { run_waiter(app, game_pid, report, start); });
    if (!waiter) {
        // Without a waiter nobody would notice the end: the game stops again.
        platform::kill_tree(game_pid);
        platform::wait(game_pid);
        (void)app.state.game.ended();
        return fail(waiter.error());
    }
    if (launch->report) {
        start_report_activities(app.shared_from_this(), *launch->report, launch->install,
                                game.env, start);
        started.report = path_text(*launch->report);
    }
    return started;
}

} // namespace

Result<PlayStarted> play(AppHandle& app, const Settings& settings, PlayMode mode) {
    if (app.state.updating.get())
        return fail("the app is updating: wait for it to finish");
    if (!app.state.game.begin_start())
        return fail("the game is already running");
    auto started = start_game(app, settings, mode);
    if (!started && app.state.game.view().phase == GamePhase::Starting)
        app.state.game.start_failed();
    return started;
}

void stop_game(AppState& state) {
    const auto target = state.game.begin_stop();
    if (!target)
        return;
    if (target->report)
        report::record_event(*target->report, "stop", "");
    platform::kill_tree(target->pid);
}

namespace {

// The bytes a byte of UTF-8 text takes in JSON text: the quote, the
// backslash and the control characters are escaped.
size_t json_bytes(char c) {
    switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\f':
    case '\n':
    case '\r':
    case '\t':
        return 2;
    default:
        return static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
    }
}

// The newest part of the UTF-8 text whose JSON form takes at most `limit`
// bytes, starting at a whole character.
std::string_view newest_within(std::string_view text, uint64_t limit) {
    uint64_t size = 0;
    size_t start = text.size();
    while (start > 0 && size + json_bytes(text[start - 1]) <= limit)
        size += json_bytes(text[--start]);
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start;
    return text.substr(start);
}

} // namespace

fs::path game_log_path(AppState& state, const fs::path& data) {
    if (auto log = state.game.view().log)
        return *log;
    return data / "logs/game.log";
}

Json log_paths(AppState& state, const Settings& settings, const fs::path& data) {
    return Json{{"game", path_text(game_log_path(state, data))},
                {"saves", path_text(gamedata_root(settings, data).value_or(fs::path()))}};
}

Json to_json(const GameLog& l) {
    return Json{{"path", l.path},         {"exists", l.exists}, {"size", l.size},
                {"modified", l.modified}, {"text", l.text},     {"truncated", l.truncated}};
}

Result<GameLog> read_game_log(AppState& state, const fs::path& data,
                              std::optional<double> max_bytes) {
    uint64_t limit = 524288;
    if (max_bytes)
        limit = static_cast<uint64_t>(std::clamp(*max_bytes, 4096.0, 8388608.0));
    const fs::path path = game_log_path(state, data);
    GameLog log;
    log.path = path_text(path);
    // A log that is missing, or not a regular file, reads as no log.
    auto file = open_input(path);
    if (!file)
        return log;
    log.exists = true;
    log.size = file->size();
    log.modified = file->modified();
    // No more than `limit` bytes are read, and no more than `limit` bytes of
    // answer are given: control characters and invalid bytes take several.
    const std::string text = lossy_utf8(TRY(file->read_tail(limit)));
    std::string_view kept = newest_within(text, limit);
    log.truncated = log.size > limit || kept.size() < text.size();
    if (log.truncated) {
        const size_t nl = kept.find('\n');
        if (nl != std::string_view::npos)
            kept.remove_prefix(nl + 1);
    }
    log.text = std::string(kept);
    return log;
}
