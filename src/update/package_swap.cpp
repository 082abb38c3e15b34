/*
 * Names the sibling staging and previous folders of a package, checks that an unpacked folder is a
 * launcher package of the installed layout, and swaps it in. swap_in_package first clears an older
 * previous folder, then asks platform::swap_paths to exchange the two paths. Where that is
 * unsupported, it falls back to two renames.
 */
#include "update/package_swap.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/package.hpp"
#include "platform/folder_swap.hpp"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path sibling(const fs::path& package, std::string_view suffix) {
    fs::path clean = package;
    // A path ending in a separator has an empty filename, so the parent is used instead:
    // "/opt/App/" and "/opt/App" both give "/opt/App.incoming".
    if (!clean.has_filename())
        clean = clean.parent_path();
    return clean.parent_path() / (clean.filename().native() + std::string(suffix));
}

Result<void> rename_path(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return fail(file_error(from, errno));
    return {};
}

// Without an exchange call: the package steps aside, then the new one moves
// in; if that fails the old one moves back.
Result<void> move_in(const fs::path& package, const fs::path& staged, const fs::path& previous) {
    TRY(rename_path(package, previous));
    // If the second rename fails, the old package is renamed back and the move's own error is
    // returned; a failure of that restore goes unreported.
    if (auto moved = rename_path(staged, package); !moved) {
        (void)rename_path(previous, package);
        return moved;
    }
    return {};
}

} // namespace

fs::path staging_of(const fs::path& package) {
    return sibling(package, ".incoming");
}

fs::path previous_of(const fs::path& package) {
    return sibling(package, ".previous");
}

Result<void> check_package(const fs::path& folder, const fs::path& package) {
    if (platform::layout_of(folder) != platform::layout_of(package))
        return fail(platform::layout_of(package) == platform::PackageLayout::AppBundle
                        ? "the update archive holds no application bundle (nothing was installed)"
                        : "the update archive holds an application bundle, not a launcher folder "
                          "(nothing was installed)");
    // The program must be a file that this process may execute.
    if (!is_file(platform::package_program(folder)) || ::access(platform::package_program(folder).c_str(), X_OK) != 0)
        return fail("the update archive holds no launcher program (nothing was installed)");
    if (!is_file(platform::package_identity_file(folder)))
        return fail("the update archive is not a launcher package (nothing was installed)");
    return {};
}

Result<void> swap_in_package(const fs::path& package, const fs::path& staged) {
    const fs::path previous = previous_of(package);
    std::error_code ec;
    // This must succeed, because the old package is renamed to this path next.
    fs::remove_all(previous, ec);
    if (ec)
        return fail(file_error(previous, ec));

    int error = 0;
    switch (platform::swap_paths(staged, package, error)) {
    case platform::Swap::Done:
        // The old package now sits in the staging folder; it moves beside the new one.
        if (auto kept = rename_path(staged, previous); !kept)
            fs::remove_all(staged, ec);
        break;
    case platform::Swap::Unsupported:
        TRY(move_in(package, staged, previous));
        break;
    case platform::Swap::Failed:
        return fail(file_error(package, error));
    }
    sync_folder(package.parent_path());
    return {};
}

void remove_update_leftovers(const fs::path& package) {
    std::error_code ec;
    fs::remove_all(previous_of(package), ec);
    fs::remove_all(staging_of(package), ec);
}
