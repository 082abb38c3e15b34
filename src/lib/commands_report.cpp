// Commands of the debug reports and their log analysis.
#include "app/text.hpp"
#include "lib/command_table.hpp"
#include "platform/memory.hpp"
#include "platform/process.hpp"
#include "report/current.hpp"
#include "report/listing.hpp"
#include "report/report.hpp"
#include "report/report_pack.hpp"
#include "report/triage.hpp"
#include "settings/settings_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The most report folders report_list hands to the page; it is passed to report::list as its
// bound.
constexpr size_t kListLimit = 40;

// Replaces notes.txt with the trimmed notes; notes of only white space keep the old file.
Result<void> write_notes(const fs::path& folder, std::string_view notes) {
    // Trimming first keeps surrounding spaces and blank lines out of the file, and an empty result
    // returns before the file is opened, so the existing notes.txt stays as it was.
    const std::string_view text = trim(notes);
    if (text.empty())
        return {};
    const std::string bytes = std::string(text) + "\n";
    // O_TRUNC replaces earlier notes instead of appending to them, and O_CLOEXEC keeps the
    // descriptor from passing into any process started later.
    const platform::Fd fd(
        ::open((folder / "notes.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd)
        return fail(std::strerror(errno));
    // A single write call: a partial count is reported as "short write" and never retried.
    const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0)
        return fail(std::strerror(errno));
    if (static_cast<size_t>(n) != bytes.size())
        return fail("short write");
    return {};
}

fs::path reports_of(const AppHandle& app) {
    return report::reports_root(app.places.data);
}

Result<Json> report_info(AppHandle& app, const Args&) {
    // No current report answers JSON null rather than an error, so the page can tell "none yet"
    // from a failure.
    const auto current = report::current_report(app.state, reports_of(app));
    if (!current)
        return nullptr;
    return to_json(report::info(current->folder, current->live));
}

Result<Json> report_list(AppHandle& app, const Args&) {
    const auto current = report::current_report(app.state, reports_of(app));
    Json out = Json::array();
    // Each listed folder is marked live when it is the current report.
    for (const auto& folder : report::list(reports_of(app), kListLimit))
        out.push_back(to_json(report::info(folder, report::is_live(current, folder))));
    return out;
}

Result<Json> report_capture(AppHandle& app, const Args&) {
    return to_json(TRY(report::report_capture(app.state)));
}

Result<Json> report_zip(AppHandle& app, const Args& args) {
    const auto id = TRY(args.optional_text("id"));
    const auto notes = TRY(args.optional_text("notes"));
    // The notes are written before packing, so the new notes.txt is in the folder when it is
    // packed.
    const report::Current report = TRY(report::report_dir(app.state, reports_of(app), id));
    if (notes)
        TRY(write_notes(report.folder, *notes));
    // The analysis runs while the other files are packed; the zip is made
    // with whatever analysis exists when the script fails.
    const std::string home = path_text(app.places.home);
    const Settings settings = load_settings_file(app.places.data);
    const auto packed = report::pack(report.folder, report::zip_path(report.folder), home,
                                     [&] { (void)report::run_triage(report.folder, settings); });
    // Packing held the whole report in memory; give it back to the system.
    platform::release_free_memory();
    TRY(packed);
    return to_json(report::info(report.folder, report.live));
}

Result<Json> report_triage(AppHandle& app, const Args& args) {
    const std::string id = TRY(args.text("id"));
    const report::Current report = TRY(report::report_dir(app.state, reports_of(app), id));
    TRY(report::run_triage(report.folder, load_settings_file(app.places.data)));
    return to_json(report::info(report.folder, report.live));
}

} // namespace

// The listing, packing and triage commands go to the blocking executor; the quick lookups and the
// capture stay in the ordered class.
void add_report_commands(CommandTable& table) {
    table.add({"report_info", Runs::Ordered, report_info});
    table.add({"report_list", Runs::Blocking, report_list});
    table.add({"report_capture", Runs::Ordered, report_capture});
    table.add({"report_zip", Runs::Blocking, report_zip});
    table.add({"report_triage", Runs::Blocking, report_triage});
}
