#pragma once
// Where the project publishes its releases.
#include <string>
#include <vector>

/// The project's releases page: the repository followed by "/releases". In
/// a development build the variable VESPERUN1_TEST_RELEASES replaces it, so
/// tests can point the launcher at a server of their own; release builds
/// ignore the variable.
std::string releases_base();

/// The two manifest addresses, in the order they are tried: the asset of the
/// release tagged "updater", then the asset of the latest release.
std::vector<std::string> manifest_addresses();

/// The page of one released version ("…/tag/v1.2.3"); leading "v"s of the version are dropped.
std::string release_page(std::string_view version);
