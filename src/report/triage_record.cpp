// A report's triage.json: reading it, bounded to what the page shows.
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/file_time.hpp"
#include "report/session_end.hpp"
#include "report/triage.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace report {
namespace {

// The page shows a short list; a triage.json holding more is cut to this.
constexpr size_t kMaxTopIssues = 100;
constexpr size_t kMaxCategories = 64;
// A byte limit. `text_of` applies it to every text it reads, and `categories_of` applies it to
// each category name.
constexpr size_t kMaxText = 512;

// A JSON number without fraction or exponent that fits 64 bits unsigned.
uint64_t count_of(const Json& object, const char* name) {
    // This check matters because callers pass the summary, which may be the null `kNone`, and each
    // category's value, which may be of any JSON type.
    if (!object.is_object())
        return 0;
    const auto it = object.find(name);
    // Negative numbers, fractions and numbers in strings all read as 0. For example, 2.5 and -3
    // both count as nothing.
    if (it == object.end() || !it->is_number_unsigned())
        return 0;
    return it->get<uint64_t>();
}

std::string text_of(const Json& object, const char* name) {
    // No object check here: `issue_of` only calls this after confirming the element is an object.
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return {};
    return std::string(cut_utf8(it->get_ref<const std::string&>(), kMaxText));
}

std::optional<double> number_of(const Json& object, const char* name) {
    const auto it = object.find(name);
    // Unlike `count_of`, this accepts any JSON number, negative or fractional, as a double.
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

Issue issue_of(const Json& element) {
    // A non-object entry still takes a place in the list, as an empty Issue, and counts toward the
    // 100.
    if (!element.is_object())
        return {};
    Issue issue;
    issue.category = text_of(element, "category");
    issue.severity = text_of(element, "severity");
    issue.title = text_of(element, "title");
    issue.count = count_of(element, "count");
    issue.first = number_of(element, "first");
    issue.last = number_of(element, "last");
    // The example is read only to set kind and number. It is cut to 512 bytes first and is not
    // kept in the Issue.
    mark_end_finding(issue, text_of(element, "example"));
    return issue;
}

std::vector<std::pair<std::string, uint64_t>> categories_of(const Json& summary) {
    std::vector<std::pair<std::string, uint64_t>> out;
    if (!summary.is_object())
        return out;
    // The expected shape is summary.categories: {name: {"errors": n, "warnings": m}}. Each
    // category's count is the sum of the two, e.g. {"gpu": {"errors": 2, "warnings": 3}} gives
    // ("gpu", 5).
    const auto it = summary.find("categories");
    if (it == summary.end() || !it->is_object())
        return out;
    for (const auto& [name, counts] : it->items()) {
        const uint64_t errors = count_of(counts, "errors");
        const uint64_t warnings = count_of(counts, "warnings");
        // Counts come from outside; a sum past the top stays at the top.
        const uint64_t count = errors > UINT64_MAX - warnings ? UINT64_MAX : errors + warnings;
        // Categories whose errors and warnings both read 0 are left out.
        if (count != 0)
            out.emplace_back(cut_utf8(name, kMaxText), count);
    }
    // Ties are broken by name, so the order doesn't depend on how the JSON object iterates its
    // keys.
    std::ranges::sort(out, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // The cut comes after the sort, so the 64 categories kept are the ones with the highest
    // counts.
    if (out.size() > kMaxCategories)
        out.resize(kMaxCategories);
    return out;
}

// The log was written to after the analysis was made.
bool stale(const fs::path& folder) {
    struct stat log {
    }, json{};
    // If either file can't be stat'ed, the analysis counts as current.
    if (::stat((folder / "game.log").c_str(), &log) != 0 ||
        ::stat((folder / "triage.json").c_str(), &json) != 0)
        return false;
    // Seconds decide first, then nanoseconds within the same second. For example, both at second
    // 100 with the log at ns 500 and the JSON at ns 200 means stale. Equal times mean not stale.
    if (platform::modified_time(log).tv_sec != platform::modified_time(json).tv_sec)
        return platform::modified_time(log).tv_sec > platform::modified_time(json).tv_sec;
    return platform::modified_time(log).tv_nsec > platform::modified_time(json).tv_nsec;
}

} // namespace

Json to_json(const Issue& issue) {
    // Absent optionals become JSON null rather than being left out, so every key is always
    // present.
    auto number_or_null = [](const std::optional<double>& v) { return v ? Json(*v) : Json(); };
    return Json{{"category", issue.category},
                {"severity", issue.severity},
                {"title", issue.title},
                {"count", issue.count},
                {"first", number_or_null(issue.first)},
                {"last", number_or_null(issue.last)},
                {"kind", issue.kind},
                {"value", issue.value ? Json(*issue.value) : Json()},
                {"signalName", text_or_null(issue.signalName)}};
}

Json to_json(const Triage& triage) {
    Json top = Json::array();
    for (const auto& issue : triage.top)
        top.push_back(to_json(issue));
    Json categories = Json::array();
    // Written as an array of [name, count] pairs, which keeps the highest-first order; a JSON
    // object would be keyed by name instead.
    for (const auto& [name, count] : triage.categories)
        categories.push_back(Json::array({name, count}));
    return Json{{"errors", triage.errors},     {"warnings", triage.warnings},
                {"expected", triage.expected}, {"captures", triage.captures},
                {"stale", triage.stale},       {"md", triage.md},
                {"top", std::move(top)},       {"categories", std::move(categories)}};
}

Triage triage_from_json(const Json& json) {
    Triage triage;
    // A document that isn't an object gives an all-default Triage.
    if (!json.is_object())
        return triage;
    static const Json kNone;
    const auto summary = json.find("summary");
    const Json& s = summary != json.end() ? *summary : kNone;
    triage.errors = count_of(s, "errors");
    triage.warnings = count_of(s, "warnings");
    triage.expected = count_of(s, "expected");
    triage.captures = count_of(s, "captures");
    triage.categories = categories_of(s);
    const auto top = json.find("top");
    if (top != json.end() && top->is_array()) {
        for (const auto& element : *top) {
            // Checked before each push, so at most 100 issues are kept and the rest are never
            // parsed.
            if (triage.top.size() == kMaxTopIssues)
                break;
            triage.top.push_back(issue_of(element));
        }
    }
    return triage;
}

std::optional<Triage> read_triage(const fs::path& folder) {
    const auto json = read_json_file(folder / "triage.json", JsonKind::Triage);
    if (!json)
        return std::nullopt;
    Triage triage = triage_from_json(*json);
    // `stale` and `md` depend on the folder, so only this function fills them; `triage_from_json`
    // leaves them at their defaults.
    triage.stale = stale(folder);
    triage.md = path_text(folder / "triage.md");
    return triage;
}

} // namespace report
