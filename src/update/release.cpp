/*
 * Builds release page and manifest addresses from the repository address, or from a test variable
 * in development builds.
 */
#include "update/release.hpp"

#include "app/build_info.hpp"

#include <cstdlib>

std::string releases_base() {
    if (!release_build()) {
        // An empty variable is ignored, like a missing one.
        if (const char* base = std::getenv("VESPERUN1_TEST_RELEASES");
            base != nullptr && *base != '\0')
            return base;
    }
    return std::string(repo_url()) + "/releases";
}

std::vector<std::string> manifest_addresses() {
    const std::string base = releases_base();
    return {base + "/download/updater/latest.json", base + "/latest/download/latest.json"};
}

std::string release_page(std::string_view version) {
    while (version.starts_with('v'))
        version.remove_prefix(1);
    return releases_base() + "/tag/v" + std::string(version);
}
