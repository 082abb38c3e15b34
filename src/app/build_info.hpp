#pragma once
// Values fixed when the launcher was built.
#include <string_view>

/// The development checkout the launcher was built from; empty in release builds.
std::string_view dev_checkout();
/// The project's repository on GitHub, without a trailing slash.
std::string_view repo_url();
/// The launcher's identifier (reverse-DNS), as its package names it.
std::string_view app_id();
/// The launcher's own version.
std::string_view app_version();
/// Whether this build has no automatic updates (VESPERUN1_NO_UPDATE_CHECK at configure time).
bool updates_disabled();
/// Whether this is a release build; release builds ignore every test override.
bool release_build();
/// The minisign public key (base64 line) update archives must be signed with;
/// empty when the build was given none.
std::string_view update_public_key();
