#include "app/keep_aside.hpp"

#include "app/clock.hpp"
#include "app/text.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxTries = 100;

// A hard link to the new name, then the old name removed: link never
// replaces a name that exists, so an earlier copy is never written over.
Result<bool> link_to(const fs::path& file, const fs::path& target) {
    if (::link(file.c_str(), target.c_str()) == 0) {
        ::unlink(file.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // A file system without hard links: the name is checked, then renamed.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec)))
        return false;
    fs::rename(file, target, ec);
    if (ec)
        return fail(file_error(file, ec));
    return true;
}

// Keeps the newest kKeptAsideCopies of the file's kept-aside copies; their
// names sort in time order.
void remove_oldest(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".unreadable-";
    std::vector<fs::path> kept;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        if (entry.path().filename().string().starts_with(prefix))
            kept.push_back(entry.path());
    }
    if (kept.size() <= kKeptAsideCopies)
        return;
    std::ranges::sort(kept);
    for (size_t i = 0; i + kKeptAsideCopies < kept.size(); ++i)
        fs::remove(kept[i], ec);
}

} // namespace

Result<fs::path> keep_aside(const fs::path& file, uint64_t now) {
    const std::string base = file.string() + ".unreadable-" + compact_stamp(now);
    for (int n = 1; n <= kMaxTries; ++n) {
        const fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        if (TRY(link_to(file, target))) {
            remove_oldest(file);
            return target;
        }
    }
    return fail(path_text(file) + ": no free name to keep it aside");
}

void put_back(const fs::path& kept, const fs::path& file) {
    std::error_code ec;
    fs::rename(kept, file, ec);
}
