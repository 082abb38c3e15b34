/*
 * Works out what the build needs by combining the launcher's own host checks with the build
 * script's --check-json report. It also installs missing Homebrew formulas or the Command Line
 * Tools. check_prereqs fills a Prereqs step by step, stops with an error when the script or Python
 * is absent, and always finishes with conclude. conclude derives brewMissing, clt, firmwareMissing
 * and ok from the checks. install_brew and cancel_setup share AppState::setup_pid: a stored pid
 * means an install is running, and it is also what cancel kills.
 */
#include "prepare/prereqs.hpp"

#include "prepare/child_events.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/build_tools.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/tools.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Maps a check name to the formula that provides it. install_brew accepts only names from the
// second column, so it refuses any package not listed here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kFormulas{{
    {"sdl2", "sdl2"},
    {"cmake", "cmake"},
    {"ninja", "ninja"},
    {"python", "python@3.12"},
    {"glslang", "glslang"},
    {"spirv-cross", "spirv-cross"},
}};

// All three members must be text. The first one that is missing or of another type fails the whole
// item.
Result<CheckItem> check_item(const Json& item) {
    if (!item.is_object())
        return fail("a check is not an object");
    CheckItem out;
    for (auto [name, member] :
         {std::pair{"level", &out.level}, {"name", &out.name}, {"message", &out.message}}) {
        auto it = item.find(name);
        if (it == item.end() || !it->is_string())
            return fail(std::string("a check has no text member \"") + name + "\"");
        *member = it->get<std::string>();
    }
    return out;
}

Result<std::vector<CheckItem>> parse_check_report(std::string_view text) {
    const Json report = TRY(parse_json(text, JsonKind::ProgramOutput));
    if (!report.is_object() || !report.contains("checks") || !report["checks"].is_array())
        return fail("the report has no list \"checks\"");
    std::vector<CheckItem> items;
    // One malformed item fails the whole report rather than being skipped.
    for (const auto& item : report["checks"])
        items.push_back(TRY(check_item(item)));
    return items;
}

// Each failing check adds its formula once, however many checks map to that formula.
void conclude(Prereqs& p) {
    for (const auto& item : p.checks) {
        if (item.level != "fail")
            continue;
        if (auto formula = brew_formula(item.name);
            formula &&
            std::find(p.brewMissing.begin(), p.brewMissing.end(), *formula) == p.brewMissing.end())
            p.brewMissing.push_back(*formula);
        // A failure in any of these sets clt false, whatever clt_installed reported.
        if (item.name == "git" || item.name == "xcode-clt" || item.name == "compiler")
            p.clt = false;
        if (item.name == "firmware")
            p.firmwareMissing = true;
    }
    // An error, such as a missing script or an unreadable report, leaves ok false even when no
    // check failed.
    p.ok = !p.error && std::none_of(p.checks.begin(), p.checks.end(),
                                    [](const CheckItem& i) { return i.level == "fail"; });
}

} // namespace

Json to_json(const Prereqs& p) {
    Json checks = Json::array();
    for (const auto& c : p.checks)
        checks.push_back(Json{{"level", c.level}, {"name", c.name}, {"message", c.message}});
    return Json{{"os", p.os},
                {"arch", p.arch},
                {"supported", p.supported},
                {"clt", p.clt},
                {"homebrew", text_or_null(p.homebrew)},
                {"script", text_or_null(p.script)},
                {"checks", checks},
                {"brewMissing", p.brewMissing},
                {"firmwareMissing", p.firmwareMissing},
                {"ok", p.ok},
                {"error", text_or_null(p.error)}};
}

std::optional<std::string> brew_formula(std::string_view check_name) {
    for (const auto& [name, formula] : kFormulas) {
        if (name == check_name)
            return std::string(formula);
    }
    return std::nullopt;
}

void merge_check_report(Prereqs& p, std::vector<CheckItem> own, std::string_view out,
                        std::string_view err) {
    auto report = parse_check_report(out);
    p.checks = std::move(own);
    // When the report can't be parsed, the launcher's own items are kept, and the error joins the
    // parse reason with the trimmed stderr.
    if (!report) {
        p.error =
            "rebuild.py --check-json: " + report.error() + " " + std::string(trim(lossy_utf8(err)));
        return;
    }
    // A script item replaces the launcher's item of the same name. The script's items then follow
    // the launcher's remaining ones, in report order.
    std::erase_if(p.checks, [&](const CheckItem& mine) {
        return std::any_of(report->begin(), report->end(),
                           [&](const CheckItem& r) { return r.name == mine.name; });
    });
    p.checks.insert(p.checks.end(), report->begin(), report->end());
}

Prereqs check_prereqs(std::string_view firmware, std::string_view install_dir) {
    Prereqs p;
    p.os = platform::host_os();
    p.arch = platform::host_arch();
    p.clt = platform::clt_installed();
    if (auto brew = platform::find_brew())
        p.homebrew = path_text(*brew);
    const auto script = platform::rebuild_script_in(platform::resource_dir());
    // Without the script no checks run, and the error alone makes ok false.
    if (!script) {
        p.error = "rebuild.py not found";
        conclude(p);
        return p;
    }
    p.script = path_text(*script);
    // This is added before the Python lookup, so it still shows when no Python is found.
    if (!p.clt)
        p.checks.push_back({"fail", "xcode-clt", "Xcode Command Line Tools not installed"});
    const auto python = platform::find_python();
    if (!python) {
        p.error = "no Python to run the checks yet";
        conclude(p);
        return p;
    }
    platform::Command command(python->native(), {script->native(), "--check-json"});
    const std::string_view fw = trim(firmware);
    if (!fw.empty()) {
        command.args.push_back("--firmware");
        command.args.emplace_back(fw);
    }
    // The folder and disk to check are those the build will write to.
    const std::string_view out = trim(install_dir);
    if (!out.empty()) {
        command.args.push_back("--out");
        command.args.emplace_back(out);
    }
    command.env = platform::script_env();
    command.out = platform::Stdio::pipe();
    command.err = platform::Stdio::pipe();
    auto child = platform::spawn(command);
    if (!child) {
        p.error = path_text(*python) + ": " + child.error();
        conclude(p);
        return p;
    }
    platform::Finished done = platform::read_both_and_wait(*child);
    // The launcher's checks are moved into the argument, and merge_check_report assigns them back
    // before adding the report's items.
    merge_check_report(p, std::move(p.checks), done.output.out, done.output.err);
    conclude(p);
    return p;
}

Result<void> install_clt() {
    return platform::install_clt();
}

Result<void> install_brew(AppHandle& app, const std::vector<std::string>& packages) {
    if (packages.empty())
        return fail("nothing to install");
    // Every package is vetted before anything runs, so one unknown name refuses the whole list.
    for (const auto& entry : packages) {
        const bool known = std::any_of(kFormulas.begin(), kFormulas.end(),
                                       [&](const auto& f) { return f.second == entry; });
        if (!known)
            return fail(entry + ": not a package this app installs");
    }
    const auto brew = platform::find_brew();
    if (!brew)
        return fail("Homebrew not found");
    // The lock is held until the new pid is stored, so two calls cannot both pass this check and
    // spawn.
    auto pid = app.state.setup_pid.lock();
    if (pid->has_value())
        return fail("an install is already running");
    platform::Command command(brew->native(), {"install"});
    command.args.insert(command.args.end(), packages.begin(), packages.end());
    command.env = {
        {"PATH", platform::tool_path()}, {"NONINTERACTIVE", "1"}, {"HOMEBREW_NO_ENV_HINTS", "1"}};
    // Its own process group, so Cancel reaches everything it started.
    command.group = platform::ProcessGroup::New;
    command.out = platform::Stdio::pipe();
    command.err = platform::Stdio::pipe();
    auto child = platform::spawn(command);
    if (!child)
        return fail(path_text(*brew) + ": " + child.error());
    *pid = child->pid;
    pid.release();
    // The command is echoed as the first "setup-line", before the child's own output is forwarded.
    std::string echo = "$ brew install";
    for (const auto& p : packages)
        echo += " " + p;
    app.events.emit("setup-line", echo);
    TRY(forward_child(app, *child, &AppState::setup_pid,
                      {"setup-line", "", "setup-exit", nullptr}));
    return {};
}

void cancel_setup(AppState& state) {
    // Does nothing when no install is recorded. Otherwise it calls kill_tree on the stored pid,
    // whose process group was made for this.
    auto pid = state.setup_pid.lock();
    if (pid->has_value())
        platform::kill_tree(**pid);
}
