/*
 * Installs a release archive over the launcher's package. install_release clears and creates a
 * staging folder for the package, install_from works inside it, and the staging folder is removed
 * whatever the result. The steps keep a strict order: nothing is unpacked before the signature
 * checks out, and nothing is swapped in before the unpacked folder has passed the link and package
 * checks.
 */
#include "update/install.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "update/download.hpp"
#include "update/minisign.hpp"
#include "update/package_swap.hpp"
#include "update/unpack.hpp"

namespace fs = std::filesystem;

namespace {

// The one folder an archive unpacks to (the package's own folder, whatever its name).
Result<fs::path> single_top_folder(const fs::path& unpacked) {
    std::optional<fs::path> top;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(unpacked, ec)) {
        // A second entry, a plain file or a link is refused; is_directory follows links, which is
        // why a link to a folder needs its own check. For example, a folder plus a stray README
        // fails.
        if (top || !entry.is_directory(ec) || entry.is_symlink(ec))
            return fail("the update archive must hold exactly one folder (nothing was installed)");
        top = entry.path();
    }
    if (ec)
        return fail(file_error(unpacked, ec));
    if (!top)
        return fail("the update archive is empty (nothing was installed)");
    return *top;
}

Result<void> download_with_progress(const ReleaseArchive& release, const fs::path& file,
                                    const std::function<void(const Progress&)>& progress,
                                    const std::atomic<bool>* cancelled) {
    ProgressThrottle throttle;
    TRY(download_file(
        release.url, file,
        [&](uint64_t done, std::optional<uint64_t> total) {
            if (throttle.should_emit(done, total, ProgressThrottle::Clock::now()))
                progress(Progress{done, total, "download"});
        },
        cancelled));
    return {};
}

Result<void> install_from(const fs::path& package, const fs::path& staging,
                          const ReleaseArchive& release, std::string_view public_key,
                          const std::function<void(const Progress&)>& progress,
                          const std::atomic<bool>* cancelled) {
    const fs::path archive = staging / "update.tar.gz";
    TRY(download_with_progress(release, archive, progress, cancelled));
    // Progress moves to the install phase, with no total to show.
    progress(Progress{0, std::nullopt, "install"});
    TRY(verify_minisign(archive, release.signature, public_key));

    const fs::path unpacked = staging / "unpacked";
    std::error_code ec;
    // The staging folder was just made empty, so an "unpacked" folder that already exists counts
    // as a failure too.
    if (!fs::create_directory(unpacked, ec))
        return fail(file_error(unpacked, ec));
    TRY(unpack_archive(archive, unpacked));
    const fs::path top = TRY(single_top_folder(unpacked));
    // Links that stay in the unpacked folder may still leave the package.
    TRY(links_stay_inside(top));
    TRY(check_package(top, package));
    return swap_in_package(package, top);
}

} // namespace

Result<void> install_release(const fs::path& package, const ReleaseArchive& release,
                             std::string_view public_key,
                             const std::function<void(const Progress&)>& progress,
                             const std::atomic<bool>* cancelled) {
    const fs::path staging = staging_of(package);
    std::error_code ec;
    // Anything left in staging by an earlier run is removed first, so create_directory can
    // succeed.
    fs::remove_all(staging, ec);
    if (!fs::create_directory(staging, ec))
        return fail(file_error(staging, ec));
    auto installed = install_from(package, staging, release, public_key, progress, cancelled);
    // Errors while cleaning up are ignored; the caller gets the result of the install itself.
    fs::remove_all(staging, ec);
    return installed;
}
