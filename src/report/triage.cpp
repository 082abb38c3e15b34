/*
 * Finds and runs the port's log_triage.py on a report folder. The candidate paths come in a fixed
 * order, and the first that names an existing regular file is the script used. The script runs
 * under the Python 3 that the platform finds, with standard input closed and both output streams
 * captured. Success means only that it exited with status 0. Otherwise its last line on standard
 * error becomes the error text.
 */
#include "report/triage.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/build_tools.hpp"
#include "platform/process.hpp"
#include "platform/tools.hpp"
#include "settings/locations.hpp"
#include "settings/settings.hpp"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace report {
namespace {

std::optional<fs::path> first_script(const std::vector<fs::path>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code ec;
        // `is_regular_file` follows links, so a link to a script counts. A missing or unreadable
        // path is skipped rather than failing.
        if (!fs::is_regular_file(candidate, ec))
            continue;
        const fs::path canonical = fs::canonical(candidate, ec);
        // The resolved path is used when resolving works; if that fails, the candidate is used as
        // given.
        return ec ? candidate : canonical;
    }
    return std::nullopt;
}

// The last line of the script's standard error, or "failed" when it said nothing.
std::string failure_text(std::string_view err) {
    const std::string text = lossy_utf8(err);
    const std::string_view trimmed = trim(text);
    // Empty or all-whitespace output falls back to the generic text.
    if (trimmed.empty())
        return "log_triage.py: failed";
    // After trimming, the text has no trailing newline, so rfind lands on the break before the
    // last line that has content. For example, "Traceback...\nKeyError: 'x'\n" gives
    // "log_triage.py: KeyError: 'x'".
    const size_t nl = trimmed.rfind('\n');
    return "log_triage.py: " +
           std::string(nl == std::string_view::npos ? trimmed : trimmed.substr(nl + 1));
}

} // namespace

std::vector<fs::path> triage_script_candidates(const Settings& settings) {
    std::vector<fs::path> out;
    // The order here is the priority order: an explicit repository from the environment, then a
    // development checkout, then the app's bundled resources, then the installed port.
    if (const char* repo = std::getenv("VESPERUN1_REPO"))
        out.push_back(fs::path(repo) / "vesperun1-lle/tools/log_triage.py");
    if (!dev_checkout().empty())
        out.push_back(fs::path(std::string(dev_checkout())) / "vesperun1-lle/tools/log_triage.py");
    if (const auto resources = platform::resource_dir())
        out.push_back(*resources / "port/vesperun1-lle/tools/log_triage.py");
    // This candidate is added only when the configured install folder resolves to an install.
    if (const auto install = resolve_install(fs::path(settings.installDir)))
        out.push_back(fs::path(install->portDir) / "tools/log_triage.py");
    return out;
}

Result<void> run_triage(const fs::path& folder, const Settings& settings) {
    return run_triage(triage_script_candidates(settings), folder);
}

Result<void> run_triage(const std::vector<fs::path>& candidates, const fs::path& folder) {
    const auto script = first_script(candidates);
    if (!script)
        return fail("log_triage.py not found (rebuild or update the app)");
    const auto python = platform::find_python();
    if (!python)
        return fail("no Python 3 found (Advanced > Install lists what is missing)");

    // Python's -I (isolated mode) keeps PYTHON* environment variables and the user's site-packages
    // from changing how the script runs.
    platform::Command command(python->native(),
                              {"-I", script->native(), folder.native(), "--quiet"});
    command.env = platform::script_env();
    command.in = platform::Stdio::null();
    // Standard output is captured but never used. Only standard error feeds the failure message.
    command.out = platform::Stdio::pipe();
    command.err = platform::Stdio::pipe();
    auto child = platform::spawn(command);
    if (!child)
        return fail(path_text(*script) + ": " + child.error());
    const platform::Finished done = platform::read_both_and_wait(*child);
    const platform::ExitStatus& status = done.status;
    // A run ended by a signal, or any nonzero exit, counts as a failure.
    if (status.kind == platform::ExitStatus::Kind::Exited && status.value == 0)
        return {};
    return fail(failure_text(done.output.err));
}

} // namespace report
