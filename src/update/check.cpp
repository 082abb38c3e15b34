/*
 * Gathers what the page needs to know about updates: local facts always (the commit of the carried
 * sources, the installed game's port commit, a pending update, the install blocker), and the
 * release manifest only when asked to go online and updates are not disabled. take_manifest folds
 * a fetched manifest into the local answer.
 */
#include "update/check.hpp"

#include "app/build_info.hpp"
#include "platform/build_tools.hpp"
#include "settings/locations.hpp"
#include "update/blocker.hpp"
#include "update/manifest.hpp"
#include "update/release.hpp"
#include "update/sources.hpp"
#include "update/version.hpp"

namespace {

std::optional<std::string> installed_commit(const Settings& settings) {
    const auto install = resolve_install(settings.installDir);
    // With no resolved install the installed commit stays null.
    if (!install)
        return std::nullopt;
    return install->portCommit;
}

void take_manifest(UpdateInfo& info, const Manifest& manifest) {
    info.newerRelease = is_newer(manifest.version, info.appVersion);
    // "platform" is set only when no local blocker was found, so the more specific local reason is
    // kept.
    if (!manifest.installable && !info.installBlocker)
        info.installBlocker = "platform";
    info.latestVersion = manifest.version;
    info.latestUrl = release_page(manifest.version);
    info.latestNotes = manifest.notes;
    info.latestDate = manifest.date;
}

} // namespace

UpdateInfo check_updates(AppState& state, const Settings& settings, Online online) {
    std::optional<std::string> carried;
    if (const auto script = platform::rebuild_script_in(platform::resource_dir()))
        carried = sources_commit(*script);
    UpdateInfo info = local_info(std::string(app_version()), carried, installed_commit(settings));
    info.disabled = updates_disabled();
    info.installedPending = state.updated_to.get();
    info.installBlocker = blocker();
    if (online == Online::No || info.disabled)
        return info;

    info.checkedOnline = true;
    const auto latest = fetch_latest();
    // A failed fetch is recorded in checkError; a fetch that succeeds but gives no manifest leaves
    // every latest* field unset.
    if (!latest)
        info.checkError = latest.error();
    else if (*latest)
        take_manifest(info, **latest);
    return info;
}
