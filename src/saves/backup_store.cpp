#include "saves/backup_store.hpp"

#include "saves/tree.hpp"

namespace fs = std::filesystem;

namespace {

// The earlier backup's file is still the one it recorded, as far as a look
// at it tells; a damaged one is never shared.
bool intact(const EarlierFile& earlier) {
    const auto stamp = platform::file_stamp(earlier.path);
    return stamp && stamp->size == earlier.file.size;
}

// The save file was not written, replaced or touched since the earlier
// backup read it.
bool untouched(const EarlierFile& earlier, const std::optional<platform::FileStamp>& now) {
    return now && earlier.file.seen && *earlier.file.seen == *now;
}

} // namespace

Result<void> BackupStore::store(const fs::path& source, const fs::path& destination,
                                const std::string& part) {
    return copy_tree(source, destination,
                     [&](const fs::path& from, const fs::path& to, const std::string& name) {
                         return place(from, to, part + "/" + name);
                     });
}

uint64_t BackupStore::size() const {
    uint64_t total = 0;
    for (const auto& [name, file] : m_files)
        total += file.size;
    return total;
}

Result<void> BackupStore::place(const fs::path& source, const fs::path& target,
                                const std::string& name) {
    const auto stamp = platform::file_stamp(source);
    const auto found = m_earlier.find(name);
    if (found == m_earlier.end() || !stamp)
        return copy(source, target, name, stamp);
    std::vector<const EarlierFile*> candidates;
    for (const auto& earlier : found->second) {
        if (earlier.file.size == stamp->size && intact(earlier))
            candidates.push_back(&earlier);
    }
    for (const auto* earlier : candidates) {
        if (untouched(*earlier, stamp) && share(*earlier, target, name, stamp))
            return {};
    }
    if (candidates.empty())
        return copy(source, target, name, stamp);
    // Touched, perhaps rewritten with the same bytes (a restore, a transfer):
    // reading costs less than storing it again.
    const auto hash = hash_file(source);
    if (hash && platform::file_stamp(source) == stamp) {
        for (const auto* earlier : candidates) {
            if (earlier->file.hash == *hash && share(*earlier, target, name, stamp))
                return {};
        }
    }
    return copy(source, target, name, stamp);
}

Result<void> BackupStore::copy(const fs::path& source, const fs::path& target,
                               const std::string& name,
                               const std::optional<platform::FileStamp>& stamp) {
    const CopiedFile copied = TRY(copy_file_hashed(source, target));
    // A file written while it was read has no stamp to trust next time.
    const auto after = platform::file_stamp(source);
    const bool steady = stamp && after == stamp && copied.size == stamp->size;
    m_files[name] = {copied.hash, copied.size, steady ? stamp : std::nullopt};
    m_flush.push_back(target);
    return {};
}

bool BackupStore::share(const EarlierFile& earlier, const fs::path& target,
                        const std::string& name, const std::optional<platform::FileStamp>& seen) {
    const auto shared = platform::share_file(earlier.path, target);
    // A file system without links, a file linked as often as it may be: the
    // caller copies instead.
    if (!shared)
        return false;
    if (*shared == platform::Shared::Cloned)
        m_flush.push_back(target);
    m_files[name] = {earlier.file.hash, earlier.file.size, seen};
    return true;
}
