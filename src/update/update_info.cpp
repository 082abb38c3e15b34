/*
 * Builds the local half of the update answer and turns an UpdateInfo into the JSON the page reads.
 * Commits are compared through a normaliser, so a short or long form of one hash, letter case and
 * "-dirty" marks do not count as a difference.
 */
#include "update/update_info.hpp"

#include "app/text.hpp"

#include <algorithm>

namespace {

std::string normalised_commit(std::string_view commit) {
    commit = trim(commit);
    // The loop strips repeated marks: "abc-dirty-dirty" becomes "abc". Lowercasing touches ASCII
    // letters only; other bytes pass unchanged.
    while (commit.ends_with("-dirty"))
        commit.remove_suffix(6);
    std::string lower(commit);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

bool different_commits(std::string_view carried, std::string_view installed) {
    const std::string a = normalised_commit(carried);
    const std::string b = normalised_commit(installed);
    // A commit that normalises to nothing (for example just "-dirty") cannot be matched, so it
    // counts as different.
    if (a.empty() || b.empty())
        return true;
    // A prefix either way is the same commit: "ABC123" against "abc123def" gives "abc123", a
    // prefix of the other, so false.
    return !a.starts_with(b) && !b.starts_with(a);
}

} // namespace

Json to_json(const UpdateInfo& info) {
    return Json{
        {"appVersion", info.appVersion},
        {"sourcesCommit", text_or_null(info.sourcesCommit)},
        {"installedCommit", text_or_null(info.installedCommit)},
        {"rebuildSuggested", info.rebuildSuggested},
        {"disabled", info.disabled},
        {"checkedOnline", info.checkedOnline},
        {"latestVersion", text_or_null(info.latestVersion)},
        {"latestUrl", text_or_null(info.latestUrl)},
        {"latestNotes", text_or_null(info.latestNotes)},
        {"latestDate", text_or_null(info.latestDate)},
        {"newerRelease", info.newerRelease},
        {"checkError", text_or_null(info.checkError)},
        {"installBlocker", text_or_null(info.installBlocker)},
        {"installedPending", text_or_null(info.installedPending)},
    };
}

UpdateInfo local_info(std::string app_version, std::optional<std::string> sources_commit,
                      std::optional<std::string> installed_commit) {
    // A blank installed commit becomes null, so it shows as missing and suggests no rebuild.
    if (installed_commit && trim(*installed_commit).empty())
        installed_commit.reset();
    UpdateInfo info;
    info.appVersion = std::move(app_version);
    // Computed before the moves below, which would leave the strings moved-from.
    info.rebuildSuggested =
        sources_commit && installed_commit && different_commits(*sources_commit, *installed_commit);
    info.sourcesCommit = std::move(sources_commit);
    info.installedCommit = std::move(installed_commit);
    return info;
}
