/*
 * Starts the build script from the window. A page request is parsed into a RebuildRequest, turned
 * into a Python command line, and spawned in its own process group with piped output.
 * start_rebuild refuses to run during or after an update, and uses AppState::rebuild_pid to refuse
 * a second run. The stored pid is also what cancel_rebuild kills. Output lines and the end are
 * forwarded as events, together with a BuildTimer.
 */
#include "prepare/rebuild.hpp"

#include "prepare/build_timer.hpp"
#include "prepare/child_events.hpp"

#include "app/text.hpp"
#include "platform/build_tools.hpp"
#include "platform/tools.hpp"
#include "prepare/prereqs.hpp"

#include <thread>

namespace fs = std::filesystem;

Result<RebuildRequest> rebuild_request_from_json(const Json& json) {
    if (!json.is_object())
        return fail("expected an object");
    RebuildRequest req;
    // An absent or null "games" leaves the list empty. Any entry that is not text rejects the
    // whole request.
    if (auto it = json.find("games"); it != json.end() && !it->is_null()) {
        if (!it->is_array())
            return fail("\"games\" must be a list of texts");
        for (const auto& g : *it) {
            if (!g.is_string())
                return fail("\"games\" must be a list of texts");
            req.games.push_back(g.get<std::string>());
        }
    }
    // For texts here and booleans below, an absent or null member keeps its default, and a member
    // of the wrong type fails the request.
    for (auto [name, member] : {std::pair{"out", &req.out}, {"firmware", &req.firmware}}) {
        auto it = json.find(name);
        if (it == json.end() || it->is_null())
            continue;
        if (!it->is_string())
            return fail(std::string("\"") + name + "\" must be text");
        *member = it->get<std::string>();
    }
    for (auto [name, member] : {std::pair{"dryRun", &req.dryRun}, {"force", &req.force}}) {
        auto it = json.find(name);
        if (it == json.end() || it->is_null())
            continue;
        if (!it->is_boolean())
            return fail(std::string("\"") + name + "\" must be true or false");
        *member = it->get<bool>();
    }
    return req;
}

Result<platform::Command> rebuild_command(const fs::path& python, const fs::path& script,
                                          const RebuildRequest& req) {
    // Python's -u option turns off output buffering, so lines reach the forwarder as the script
    // prints them.
    platform::Command command(python.native(), {"-u", script.native()});
    for (const auto& game : req.games) {
        command.args.push_back("--game");
        command.args.push_back(game);
    }
    if (!req.out.empty()) {
        command.args.push_back("--out");
        command.args.push_back(req.out);
    }
    if (req.dryRun)
        command.args.push_back("--dry-run");
    if (req.force)
        command.args.push_back("--force");
    // Only the firmware is trimmed: an all-space firmware adds no option, while out is passed
    // exactly as given.
    const std::string_view firmware = trim(req.firmware);
    if (!firmware.empty()) {
        command.args.push_back("--firmware");
        command.args.emplace_back(firmware);
    }
    // Always appended, after every other option.
    command.args.insert(command.args.end(), {"--nice", "10"});
    command.env = platform::script_env();
    return command;
}

Result<platform::Child> spawn_rebuild(platform::Command command) {
    command.out = platform::Stdio::pipe();
    command.err = platform::Stdio::pipe();
    // Its own process group, so Cancel reaches the compilers it started too.
    command.group = platform::ProcessGroup::New;
    return platform::spawn(command);
}

Result<void> start_rebuild(AppHandle& app, const RebuildRequest& req) {
    // Refused while an update is running, and after one has finished until the app restarts.
    if (app.state.updating.get())
        return fail("the app is updating: wait for it to finish");
    if (app.state.updated_to.get())
        return fail("the app was updated: restart it first (Updates > Restart to finish)");
    // Locked before the spawn and released only after the pid is stored, so two calls cannot both
    // start a script.
    auto pid = app.state.rebuild_pid.lock();
    if (pid->has_value())
        return fail("a rebuild is already running");
    const auto script = platform::rebuild_script_in(platform::resource_dir());
    if (!script)
        return fail("rebuild.py not found (set VESPERUN1_REPO to the repository)");
    const auto python = platform::find_python();
    if (!python)
        return fail("Python 3 not found (install the Xcode Command Line Tools)");
    // The timer is told whether this is a dry run or a real one, and is handed to forward_child
    // together with the child.
    auto timer =
        std::make_shared<BuildTimer>(app.places.data, req.dryRun ? BuildRun::Dry : BuildRun::Real);
    auto child = spawn_rebuild(TRY(rebuild_command(*python, *script, req)));
    if (!child)
        return fail(path_text(*python) + ": " + child.error());
    *pid = child->pid;
    pid.release();
    // The line event, the "LOG " text, the exit event and the timer are passed together as the
    // forwarding options.
    TRY(forward_child(app, *child, &AppState::rebuild_pid,
                      {"rebuild-line", "LOG ", "rebuild-exit", std::move(timer)}));
    return {};
}

void cancel_rebuild(AppState& state) {
    // Does nothing when no rebuild is recorded.
    auto pid = state.rebuild_pid.lock();
    if (pid->has_value())
        platform::kill_tree(**pid);
}
