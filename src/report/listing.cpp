/*
 * Lists report folders and the files below a folder. Report folders are entries of the root whose
 * names begin with an ASCII digit. list and latest order them by path, so a name that sorts later
 * counts as newer. files walks the folder tree with an explicit stack instead of recursion.
 */
#include "report/listing.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;

namespace report {
namespace {

// The folders in `root` that look like reports, in no particular order.
std::vector<fs::path> report_folders(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec)
        return out;
    // An iteration error ends the listing with whatever was found so far.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = lossy_utf8(it->path().filename().native());
        // Names that don't begin with a digit are skipped, such as the zips that zip_path places
        // beside the folders.
        if (name.empty() || name[0] < '0' || name[0] > '9')
            continue;
        // A symbolic link to a folder counts as a folder here.
        std::error_code type_ec;
        if (fs::is_directory(it->path(), type_ec))
            out.push_back(it->path());
    }
    return out;
}

// Only these characters pass, so an id can hold no "/" or "." and can't name anything outside the
// root.
bool valid_id(std::string_view id) {
    return !id.empty() && std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

} // namespace

std::vector<fs::path> files(const fs::path& folder) {
    std::vector<fs::path> found;
    // Folders still to be read. Popping from the back walks depth first, and the final sort makes
    // that order irrelevant.
    std::vector<fs::path> pending{folder};
    while (!pending.empty()) {
        const fs::path dir = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec)
            continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            std::error_code type_ec;
            // symlink_status looks at the entry itself, so a link is neither entered nor listed.
            const auto type = it->symlink_status(type_ec).type();
            if (type_ec)
                continue;
            if (type == fs::file_type::directory)
                pending.push_back(it->path());
            else if (type == fs::file_type::regular)
                found.push_back(it->path());
        }
    }
    std::ranges::sort(found);
    return found;
}

std::vector<fs::path> list(const fs::path& root, size_t limit) {
    std::vector<fs::path> folders = report_folders(root);
    // Paths compare as text, so a folder "9" sorts after "10" and comes first in this descending
    // order.
    std::ranges::sort(folders, std::greater<>());
    if (folders.size() > limit)
        folders.resize(limit);
    return folders;
}

std::optional<fs::path> latest(const fs::path& root) {
    const std::vector<fs::path> folders = report_folders(root);
    if (folders.empty())
        return std::nullopt;
    // The greatest path, which is the same folder list puts first.
    return *std::ranges::max_element(folders);
}

Result<fs::path> by_id(const fs::path& root, std::string_view id) {
    if (!valid_id(id))
        return fail("no report " + in_quotes(id));
    const fs::path folder = root / id;
    std::error_code ec;
    // Also fails for a well-formed id with no such folder, with the same message.
    if (!fs::is_directory(folder, ec))
        return fail("no report " + in_quotes(id));
    return folder;
}

} // namespace report
