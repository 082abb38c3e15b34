#include "lib/launcher.hpp"

#include "app/app_state.hpp"
#include "app/clock.hpp"
#include "app/text.hpp"
#include "platform/folders.hpp"
#include "platform/processes.hpp"
#include "prepare/copy_check.hpp"
#include "prepare/headless.hpp"
#include "saves/backups.hpp"
#include "session/game_session.hpp"
#include "session/launch_env.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Exit codes shared with the headless preparation.
const int kExitCopyRefused = exit_code(PrepareFailure::WrongCopy);
const int kExitAlreadyRunning = exit_code(PrepareFailure::Busy);
const int kExitNotInstalled = exit_code(PrepareFailure::NotBuilt);
const int kExitFailed = exit_code(PrepareFailure::LauncherProblem);

int play_says(std::string_view message, int code) {
    std::cerr << "[launcher] --play: " << message << "\n";
    return code;
}

} // namespace

int run_prepare_mode(const std::vector<std::string>&, const Mode& mode) {
    return prepare_main(mode.game);
}

// The launcher becomes the game: same process id, the game's exit status.
int run_play_mode(const std::vector<std::string>&, const Mode& mode) {
    if (mode.game) {
        auto copy = check_copy(fs::path(*mode.game));
        if (!copy)
            return play_says(copy.error(), kExitCopyRefused);
        if (auto remembered = remember_copy(copy->dir); !remembered)
            return play_says(remembered.error(), kExitFailed);
    }
    if (platform::game_running())
        return play_says("the game is already running", kExitAlreadyRunning);
    const Settings settings = load_settings_file();
    const auto install = resolve_install(fs::path(settings.installDir));
    if (!install)
        return play_says(install.error(), kExitNotInstalled);
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(install->executable), ec))
        return play_says(install->executable + ": not built", kExitNotInstalled);
    if (auto backup =
            backup_before_play(save_locations(settings), settings.saveBackupsKeep, now_secs());
        !backup)
        play_says("the save backup failed: " + backup.error(), 0);
    const fs::path logs = platform::data_root() / "logs";
    const fs::path log = logs / "game.log";
    fs::create_directories(logs, ec);
    const int fd = ec ? -1 : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return play_says(path_text(log) + ": " +
                             (ec ? ec.message() : std::string(std::strerror(errno))),
                         kExitFailed);
    ::close(fd);
    GameCommand game = run_sh_command(settings, *install);
    game.command.in = platform::Stdio::null();
    game.command.out = platform::Stdio::to_file(log);
    game.command.err = platform::Stdio::to_file(log);
    play_says("starting the game, log " + path_text(log), 0);
    auto replaced = platform::exec(game.command);
    return play_says(install->runSh + ": " + replaced.error(), kExitFailed);
}

StartRequest accept_game_arg(const Mode& mode) {
    if (!mode.game)
        return {};
    auto copy = check_copy(fs::path(*mode.game));
    Result<void> remembered = copy ? remember_copy(copy->dir) : Result<void>(fail(copy.error()));
    if (!remembered) {
        std::cerr << "[launcher] --game " << *mode.game << ": " << remembered.error()
                  << " (--play is not started)\n";
        return {.play_allowed = false};
    }
    std::cerr << "[launcher] --game: the copy is " << path_text(copy->dir) << "\n";
    return {};
}

void setup_step(AppState& state, const std::vector<std::string>& args, const StartRequest& start) {
    const bool play = has_flag(args, "--play");
    state.play_request.set(start.play_allowed && play);
    state.exit_with_game.set(play && has_flag(args, "--exit-with-game"));
}
