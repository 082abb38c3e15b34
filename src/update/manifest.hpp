#pragma once
// The release manifest (latest.json) and its fetch through the curl program.
#include "app/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What the launcher uses of a release manifest.
struct Manifest {
    std::string version; ///< trimmed, leading "v"s removed
    std::optional<std::string> notes;
    std::optional<std::string> date;
    /// This host's entry has an https:// archive address and a signature.
    bool installable = false;
    std::string url;       ///< this host's archive, when installable
    std::string signature; ///< its signature, when installable
};

/// Reads a manifest body; the error "unexpected answer from GitHub" when it
/// is not JSON or its version is not a version. `platform` names this host's
/// entry under "platforms".
Result<Manifest> parse_manifest(std::string_view body, std::string_view platform);

/// Reads the manifest from the first of `addresses` that has one, with the
/// curl program: the manifest, nothing when every address answered 404, or
/// the last error met ("curl: …" when curl cannot start at all).
Result<std::optional<Manifest>> fetch_latest(const std::vector<std::string>& addresses,
                                             std::string_view platform);
/// The same for the project's own addresses and this host.
Result<std::optional<Manifest>> fetch_latest();
