/*
 * Turns a file into a data URL and keeps the six newest results in one process-wide list guarded
 * by a mutex. `cached_data_url` opens the file and builds a key from its path, the media type, the
 * byte limit and the open file's size and modification time. When an entry with exactly that key
 * is kept, its text is returned. Otherwise the file is read, refused if it is larger than the
 * limit, encoded and kept. `keep` adds entries at the front and first drops any entry for the same
 * path, so each path has at most one entry.
 */
#include "session/data_url_cache.hpp"
#include "platform/file_time.hpp"

#include "app/encoding.hpp"
#include "app/files.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

// A few pictures: the icon and background of the install and of the copy.
constexpr size_t kKept = 6;

// The media type and the limit are part of the key, so the same file asked for with another type
// or limit is read and encoded again.
struct Key {
    std::string path;
    std::string media_type;
    uint64_t max_bytes = 0;
    uint64_t size = 0;
    int64_t mtime_sec = 0;
    int64_t mtime_nsec = 0;
    bool operator==(const Key&) const = default;
};

struct Kept {
    Key key;
    std::shared_ptr<const std::string> url;
};

std::mutex g_mutex;
std::deque<Kept> g_kept; // newest first

// Lookup does not move the entry to the front, so eviction goes by when a URL was kept, not by
// when it was last found.
std::shared_ptr<const std::string> find(const Key& key) {
    const std::lock_guard lock(g_mutex);
    const auto it = std::ranges::find(g_kept, key, &Kept::key);
    return it == g_kept.end() ? nullptr : it->url;
}

void keep(Key key, std::shared_ptr<const std::string> url) {
    const std::lock_guard lock(g_mutex);
    // A changed file's new key replaces the old entry for its path instead of taking a second of
    // the six slots.
    std::erase_if(g_kept, [&](const Kept& kept) { return kept.key.path == key.path; });
    g_kept.push_front({std::move(key), std::move(url)});
    if (g_kept.size() > kKept)
        g_kept.pop_back();
}

} // namespace

std::optional<std::string> cached_data_url(const std::filesystem::path& file,
                                           std::string_view media_type, uint64_t max_bytes) {
    // The key comes from the open file, and the bytes are read through the
    // same descriptor, so they belong together.
    auto input = open_input(file);
    if (!input)
        return std::nullopt;
    // The size and time come from the descriptor that is read later, so a file replaced between
    // the stat and the read cannot pair old metadata with new bytes.
    struct stat st {};
    if (::fstat(input->fd(), &st) != 0)
        return std::nullopt;
    Key key{file.native(),
            std::string(media_type),
            max_bytes,
            static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(platform::modified_time(st).tv_sec),
            static_cast<int64_t>(platform::modified_time(st).tv_nsec)};
    if (auto url = find(key))
        return *url;
    if (input->size() > max_bytes)
        return std::nullopt;
    // Reading one byte past the limit catches a file that grew after the size check.
    auto bytes = input->read_up_to(max_bytes + 1);
    if (!bytes || bytes->size() > max_bytes)
        return std::nullopt;
    auto url = std::make_shared<const std::string>(data_url_of(*bytes, media_type));
    keep(std::move(key), url);
    return *url;
}
