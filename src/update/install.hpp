#pragma once
// The self-update itself: download, signature, unpack, swap.
#include "app/result.hpp"
#include "update/progress.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

/// One release archive for this host.
struct ReleaseArchive {
    std::string version;
    std::string url;
    std::string signature; ///< minisign, as the manifest carries it
};

/// Replaces `package` with the package in the archive. The archive is
/// downloaded into the staging folder beside the package (progress told
/// through `progress`, at most about ten times a second, then once with the
/// "install" phase), checked against `public_key` before anything is
/// unpacked, unpacked beside the package and swapped in. On any failure the
/// package is untouched and the staging folder removed. A download that
/// `cancelled` stops ends as such a failure.
Result<void> install_release(const std::filesystem::path& package, const ReleaseArchive& release,
                             std::string_view public_key,
                             const std::function<void(const Progress&)>& progress,
                             const std::atomic<bool>* cancelled = nullptr);
