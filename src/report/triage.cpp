#include "report/triage.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/build_tools.hpp"
#include "platform/process.hpp"
#include "platform/tools.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace report {
namespace {

// A JSON number without fraction or exponent that fits 64 bits unsigned.
uint64_t count_of(const Json& object, const char* name) {
    if (!object.is_object())
        return 0;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_unsigned())
        return 0;
    return it->get<uint64_t>();
}

std::string text_of(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<double> number_of(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

Issue issue_of(const Json& element) {
    if (!element.is_object())
        return {};
    return {text_of(element, "category"), text_of(element, "severity"), text_of(element, "title"),
            count_of(element, "count"),   number_of(element, "first"),  number_of(element, "last")};
}

std::vector<std::pair<std::string, uint64_t>> categories_of(const Json& summary) {
    std::vector<std::pair<std::string, uint64_t>> out;
    if (!summary.is_object())
        return out;
    const auto it = summary.find("categories");
    if (it == summary.end() || !it->is_object())
        return out;
    for (const auto& [name, counts] : it->items()) {
        const uint64_t errors = count_of(counts, "errors");
        const uint64_t warnings = count_of(counts, "warnings");
        // Counts come from outside; a sum past the top stays at the top.
        const uint64_t count = errors > UINT64_MAX - warnings ? UINT64_MAX : errors + warnings;
        if (count != 0)
            out.emplace_back(name, count);
    }
    std::ranges::sort(out, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return out;
}

// The log was written to after the analysis was made.
bool stale(const fs::path& folder) {
    struct stat log {
    }, json{};
    if (::stat((folder / "game.log").c_str(), &log) != 0 ||
        ::stat((folder / "triage.json").c_str(), &json) != 0)
        return false;
    if (log.st_mtim.tv_sec != json.st_mtim.tv_sec)
        return log.st_mtim.tv_sec > json.st_mtim.tv_sec;
    return log.st_mtim.tv_nsec > json.st_mtim.tv_nsec;
}

std::optional<fs::path> first_script(const std::vector<fs::path>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec))
            continue;
        const fs::path canonical = fs::canonical(candidate, ec);
        return ec ? candidate : canonical;
    }
    return std::nullopt;
}

// The last line of the script's standard error, or "failed" when it said nothing.
std::string failure_text(std::string_view err) {
    const std::string text = lossy_utf8(err);
    const std::string_view trimmed = trim(text);
    if (trimmed.empty())
        return "log_triage.py: failed";
    const size_t nl = trimmed.rfind('\n');
    return "log_triage.py: " +
           std::string(nl == std::string_view::npos ? trimmed : trimmed.substr(nl + 1));
}

} // namespace

Json to_json(const Issue& issue) {
    auto number_or_null = [](const std::optional<double>& v) { return v ? Json(*v) : Json(); };
    return Json{{"category", issue.category},
                {"severity", issue.severity},
                {"title", issue.title},
                {"count", issue.count},
                {"first", number_or_null(issue.first)},
                {"last", number_or_null(issue.last)}};
}

Json to_json(const Triage& triage) {
    Json top = Json::array();
    for (const auto& issue : triage.top)
        top.push_back(to_json(issue));
    Json categories = Json::array();
    for (const auto& [name, count] : triage.categories)
        categories.push_back(Json::array({name, count}));
    return Json{{"errors", triage.errors},     {"warnings", triage.warnings},
                {"expected", triage.expected}, {"captures", triage.captures},
                {"stale", triage.stale},       {"md", triage.md},
                {"top", std::move(top)},       {"categories", std::move(categories)}};
}

std::optional<Triage> read_triage(const fs::path& folder) {
    const auto text = read_file(folder / "triage.json");
    if (!text || !valid_utf8(*text))
        return std::nullopt;
    const auto json = parse_json(*text);
    if (!json)
        return std::nullopt;
    Triage triage;
    if (json->is_object()) {
        static const Json kNone;
        const auto summary = json->find("summary");
        const Json& s = summary != json->end() ? *summary : kNone;
        triage.errors = count_of(s, "errors");
        triage.warnings = count_of(s, "warnings");
        triage.expected = count_of(s, "expected");
        triage.captures = count_of(s, "captures");
        triage.categories = categories_of(s);
        const auto top = json->find("top");
        if (top != json->end() && top->is_array()) {
            for (const auto& element : *top)
                triage.top.push_back(issue_of(element));
        }
    }
    triage.stale = stale(folder);
    triage.md = path_text(folder / "triage.md");
    return triage;
}

std::vector<fs::path> triage_script_candidates() {
    std::vector<fs::path> out;
    if (const char* repo = std::getenv("VESPERUN1_REPO"))
        out.push_back(fs::path(repo) / "vesperun1-lle/tools/log_triage.py");
    if (!dev_checkout().empty())
        out.push_back(fs::path(std::string(dev_checkout())) / "vesperun1-lle/tools/log_triage.py");
    if (const auto resources = platform::resource_dir())
        out.push_back(*resources / "port/vesperun1-lle/tools/log_triage.py");
    const Settings settings = load_settings_file();
    if (const auto install = resolve_install(fs::path(settings.installDir)))
        out.push_back(fs::path(install->portDir) / "tools/log_triage.py");
    return out;
}

Result<void> run_triage(const fs::path& folder) {
    return run_triage(triage_script_candidates(), folder);
}

Result<void> run_triage(const std::vector<fs::path>& candidates, const fs::path& folder) {
    const auto script = first_script(candidates);
    if (!script)
        return fail("log_triage.py not found (rebuild or update the app)");
    const auto python = platform::find_python();
    if (!python)
        return fail("no Python 3 found (Advanced > Install lists what is missing)");

    platform::Command command(python->native(),
                              {"-I", script->native(), folder.native(), "--quiet"});
    command.env = {{"PATH", platform::tool_path()}};
    command.in = platform::Stdio::null();
    command.out = platform::Stdio::pipe();
    command.err = platform::Stdio::pipe();
    auto child = platform::spawn(command);
    if (!child)
        return fail(path_text(*script) + ": " + child.error());
    // Both pipes are drained so the script never blocks on a full one.
    std::thread out_reader([&] { (void)platform::read_all(child->out); });
    const std::string err = platform::read_all(child->err);
    out_reader.join();
    const platform::ExitStatus status = platform::wait_status(child->pid);
    if (status.kind == platform::ExitStatus::Kind::Exited && status.value == 0)
        return {};
    return fail(failure_text(err));
}

} // namespace report
