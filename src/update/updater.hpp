#pragma once
// The install_update and restart_app commands' work.
#include "app/app.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"

#include <string>

/// Installs the newer release for this host: refused in a build without
/// updates, while the game or a rebuild runs, from a blocked place, without
/// a newer installable release; progress goes out as "update-progress".
/// Gives the installed version, which also lands in `updated_to`.
Result<std::string> install_update(AppHandle& app, const Settings& settings);

/// Asks a running install's download to stop; it then fails with
/// "the download was cancelled (nothing was installed)". Nothing to do when
/// no update runs or its download is over.
void cancel_update(AppState& state);

/// Starts the launcher again (the new package after an update) and ends this
/// one; "blocked:game" or "blocked:rebuild" while the game or a rebuild runs.
Result<void> restart_app(AppHandle& app);

/// The key update archives are checked against: the build's, or in a
/// development build without one, VESPERUN1_TEST_UPDATE_KEY.
std::string update_key();
