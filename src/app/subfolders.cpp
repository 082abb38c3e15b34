/*
 * Lists the visible subfolders of a folder and the files in it that match, after checking that the
 * path is a folder. Each list is sorted without regard to letter case, with byte order breaking
 * ties.
 */
#include "app/subfolders.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Letter case aside first, then byte order, so "Games" and "games" keep one order.
bool before(const std::string& a, const std::string& b) {
    const std::string la = lowered(a), lb = lowered(b);
    return la != lb ? la < lb : a < b;
}

Result<void> check_folder(const fs::path& folder) {
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    // The missing-path case is tested before ec, so it gets its own text whatever ec holds; any
    // other failure gives the system's message.
    if (status.type() == fs::file_type::not_found)
        return fail(path_text(folder) + ": no such folder");
    if (ec)
        return fail(path_text(folder) + ": " + ec.message());
    if (!fs::is_directory(status))
        return fail(path_text(folder) + ": not a folder");
    return {};
}

} // namespace

Result<FolderListing> list_folder(const fs::path& folder, const std::vector<std::string>& extensions) {
    TRY(check_folder(folder));
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return fail(path_text(folder) + ": " + ec.message());
    // An extension counts only with something after its dot, so "Game.PKG" matches "pkg" but a
    // name ending in a bare dot matches nothing.
    const auto wanted = [&](const fs::path& name) {
        const std::string extension = lowered(path_text(name.extension()));
        return extension.size() > 1 &&
               std::ranges::any_of(extensions, [&](const std::string& each) {
                   return extension.substr(1) == lowered(each);
               });
    };
    FolderListing listing;
    // An error while moving to the next entry is kept in ec and reported after the loop.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = path_text(it->path().filename());
        if (name.starts_with("."))
            continue;
        // A link whose target is gone, or an entry that vanished meanwhile, is nothing to offer.
        std::error_code entry_ec;
        // Errors about one entry go to entry_ec and are dropped, which leaves that entry out; both
        // checks follow links.
        if (it->is_directory(entry_ec))
            listing.folders.push_back(name);
        else if (it->is_regular_file(entry_ec) && wanted(it->path().filename()))
            listing.files.push_back(name);
    }
    if (ec)
        return fail(path_text(folder) + ": " + ec.message());
    // The lowered copies are compared first, so "apps" comes before "Games", and "Games" comes
    // before "games" by byte order.
    std::ranges::sort(listing.folders, before);
    std::ranges::sort(listing.files, before);
    return listing;
}
