/*
 * Picks the report folder that commands act on: the session the game state records, else the
 * newest folder on disk. A folder counts as live only when it is the running session's own folder.
 * report_capture runs a capture inside the game state's live-report callback.
 */
#include "report/current.hpp"

#include "app/clock.hpp"
#include "report/capture.hpp"
#include "report/listing.hpp"
#include "report/report.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace report {

bool is_live(const std::optional<Current>& current, const fs::path& folder) {
    // Compares the two paths component by component rather than as whole strings.
    return current && current->live && std::ranges::equal(current->folder, folder);
}

std::optional<Current> current_report(AppState& state, const fs::path& root) {
    if (auto session = state.game.view().report)
        return Current{session->folder, session->live};
    if (auto newest = latest(root))
        return Current{*newest, false};
    return std::nullopt;
}

Result<Current> report_dir(AppState& state, const fs::path& root,
                           const std::optional<std::string>& id) {
    const auto current = current_report(state, root);
    if (id) {
        // A folder named by id is live only when it is the folder that current_report gives as
        // live.
        const fs::path folder = TRY(by_id(root, *id));
        return Current{folder, is_live(current, folder)};
    }
    if (!current)
        return fail("no report yet: start the game in debug mode first");
    return *current;
}

Result<Info> report_capture(AppState& state) {
    // The report stays live through the capture and the read-back, so the
    // game's waiter sees the run as it was before or after, never half way.
    Result<Info> taken = fail("the game was not started in debug mode");
    state.game.with_live_report([&taken](const fs::path& folder) {
        const uint64_t ms = now_ms();
        if (auto captured = capture(folder, utc_text(ms / 1000), ms); !captured)
            taken = fail(captured.error());
        else
            taken = info(folder, true);
    });
    return taken;
}

} // namespace report
