/*
 * Opens links and shows files through the system's opener program, started detached with its
 * output discarded. open_url accepts only links that begin with an allowed prefix and hold no
 * double quote or Unicode space; reveal accepts only absolute paths and builds the opener's
 * arguments with reveal_arguments, which selects the file in Finder on macOS and opens its folder
 * elsewhere.
 */
#include "platform/opener.hpp"

#include "app/build_info.hpp"
#include "app/text.hpp"
#include "platform/process.hpp"
#include "app/files.hpp"
#include "platform/programs.hpp"
#include "platform/system.hpp"

#include <filesystem>

namespace platform {

std::vector<std::string> allowed_url_prefixes() {
    return {"https://rpcs3.net/", "https://brew.sh/", "https://www.playstation.com/",
            std::string(repo_url())};
}

namespace {

Result<void> open_with_system(std::vector<std::string> args) {
    Command command(std::string(programs().open), std::move(args));
    command.out = Stdio::null();
    command.err = Stdio::null();
    return spawn_detached(command);
}

} // namespace

Result<void> open_url(std::string_view url) {
    const std::string refused = std::string(url) + ": not a link this app opens";
    bool known = false;
    // Once any prefix matches, known stays true.
    for (const auto& prefix : allowed_url_prefixes())
        known = known || url.starts_with(prefix);
    if (!known || url.find('"') != std::string_view::npos || has_unicode_space(url))
        return fail(refused);
    return open_with_system({std::string(url)});
}

Result<void> reveal(std::string_view path_text_in) {
    const std::filesystem::path path{std::string(path_text_in)};
    if (!path.is_absolute())
        return fail("\"" + lossy_utf8(path_text_in) + "\": not an absolute path");
    std::error_code ec;
    std::filesystem::path target = path;
    // A missing path falls back one level only, to its parent, whether or not that parent exists;
    // an error while checking counts as missing.
    if (!std::filesystem::exists(path, ec) && path.has_parent_path())
        target = path.parent_path();
    return open_with_system(reveal_arguments(target, is_folder(target), host_os()));
}

std::vector<std::string> reveal_arguments(const std::filesystem::path& target, bool is_folder,
                                          std::string_view os) {
    if (is_folder)
        return {target.native()};
    if (os == "macos")
        return {"-R", target.native()};
    // A file elsewhere opens its folder: /a/b/log.txt gives /a/b.
    return {target.parent_path().native()};
}

} // namespace platform
