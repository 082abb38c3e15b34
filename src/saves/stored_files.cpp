/*
 * Turns a backup's per-file record (content hash, size and the optional stamp of the file it was
 * read from) into JSON and back, and checks a backup folder against that record. `to_json` writes
 * each hash as 16 hex digits and each stamp as colon-joined text. `stored_files_from_json`
 * reverses this and drops any entry that does not parse. `add_earlier` gathers records from
 * several backups under their relative names. `quick_damage` looks only at presence and size,
 * while `verify_stored` rehashes every file below the given parts and then looks for recorded
 * files it did not meet.
 */
#include "saves/stored_files.hpp"

#include "app/text.hpp"
#include "saves/tree.hpp"

#include <algorithm>
#include <charconv>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// "device:inode:modified-ns:changed-ns"; the size is recorded beside it.
std::string stamp_text(const platform::FileStamp& stamp) {
    return std::to_string(stamp.device) + ":" + std::to_string(stamp.inode) + ":" +
           std::to_string(stamp.modified_ns) + ":" + std::to_string(stamp.changed_ns);
}

// Accepts only text that is a number from its first character to its last: "12x" stops at 'x' and
// gives nothing, and so does empty text, which `from_chars` refuses.
template <class T> std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<platform::FileStamp> stamp_from_text(std::string_view text, uint64_t size) {
    std::vector<std::string_view> parts;
    // Every colon starts a new field, and empty fields are kept: "1:2:3:4" gives four parts, while
    // "1::3:4" gives one empty part, which `number` then refuses. When no colon is left, `substr`
    // with npos takes the rest of the text.
    for (size_t start = 0;;) {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() != 4)
        return std::nullopt;
    const auto device = number<uint64_t>(parts[0]), inode = number<uint64_t>(parts[1]);
    const auto modified = number<int64_t>(parts[2]), changed = number<int64_t>(parts[3]);
    if (!device || !inode || !modified || !changed)
        return std::nullopt;
    // The stamp's size comes from the entry's recorded size, not from the text.
    return platform::FileStamp{*device, *inode, size, *modified, *changed};
}

// Only exactly 16 hex digits are accepted, as `hash_text` writes them. `from_chars` accepts both
// upper and lower case and refuses a "0x" prefix.
std::optional<uint64_t> hash_from_text(std::string_view text) {
    if (text.size() != 16)
        return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A relative name made of plain parts: nothing that climbs out or starts at the root.
bool safe_name(std::string_view name) {
    // A leading or trailing slash is refused up front. Inside the name, "a//b" gives an empty
    // part, and "a/./b" or "a/../b" give a dot part, so each is refused by the loop.
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    for (size_t start = 0;;) {
        const size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != part.npos)
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

// True only when the name lies strictly inside a part: "savedata/SLOT/F" is below "savedata/SLOT",
// but "savedata/SLOTX/F" is not, because the character after the prefix must be '/'. The part's
// own name is not below it.
bool below(std::string_view name, const std::vector<std::string>& parts) {
    return std::ranges::any_of(parts, [&](const std::string& part) {
        return name.size() > part.size() && name.starts_with(part) && name[part.size()] == '/';
    });
}

} // namespace

Json to_json(const StoredFiles& files) {
    Json out = Json::object();
    for (const auto& [name, file] : files) {
        Json entry{{"hash", hash_text(file.hash)}, {"size", file.size}};
        // A file without a stamp has no "seen" key, and reading such an entry back leaves `seen`
        // empty.
        if (file.seen)
            entry["seen"] = stamp_text(*file.seen);
        out[name] = std::move(entry);
    }
    return out;
}

// Anything other than an object gives an empty record. The size must be an unsigned JSON number,
// so a negative or fractional size drops the entry. A malformed "seen" keeps the entry but leaves
// it without a stamp.
StoredFiles stored_files_from_json(const Json& json) {
    StoredFiles files;
    if (!json.is_object())
        return files;
    for (const auto& [name, entry] : json.items()) {
        if (!safe_name(name) || !entry.is_object())
            continue;
        const auto hash = entry.find("hash");
        const auto size = entry.find("size");
        if (hash == entry.end() || !hash->is_string() || size == entry.end() ||
            !size->is_number_unsigned())
            continue;
        const auto value = hash_from_text(hash->get<std::string>());
        if (!value)
            continue;
        StoredFile file{*value, size->get<uint64_t>(), std::nullopt};
        if (const auto seen = entry.find("seen"); seen != entry.end() && seen->is_string())
            file.seen = stamp_from_text(seen->get<std::string>(), file.size);
        files.emplace(name, file);
    }
    return files;
}

void add_earlier(EarlierFiles& earlier, const fs::path& folder, const StoredFiles& files) {
    // `operator[]` makes the list on first use and `push_back` appends to it, so calling this from
    // newest backup to oldest keeps the newest first.
    for (const auto& [name, file] : files)
        earlier[name].push_back({folder / name, file});
}

std::string quick_damage(const fs::path& folder, const StoredFiles& files) {
    for (const auto& [name, file] : files) {
        // `lstat` does not follow links, so a symlink standing where a file was recorded counts as
        // damage. Files are checked in the map's name order, so the first damaged name is
        // reported. The empty result cannot clash with a name, because parsed names are never
        // empty.
        struct stat st {};
        if (::lstat((folder / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return name;
        if (static_cast<uint64_t>(st.st_size) != file.size)
            return name;
    }
    return {};
}

// Works in two passes. First, every file on disk below the parts must be recorded and must match
// its hash; a file that cannot be hashed counts as changed. Second, every recorded name below the
// parts must have been met on disk. A part folder that is missing walks as empty, so its files
// surface as missing in the second pass.
Result<void> verify_stored(const fs::path& folder, const StoredFiles& files,
                           const std::vector<std::string>& parts) {
    std::vector<std::string> present;
    for (const auto& part : parts) {
        for (const auto& walked : walk(folder / part)) {
            std::string name = part + "/" + walked.name;
            const auto recorded = files.find(name);
            if (recorded == files.end())
                return fail(name + " was not in the backup when it was made");
            const auto hash = hash_file(walked.path);
            if (!hash || *hash != recorded->second.hash)
                return fail(name + " is not the file that was saved");
            present.push_back(std::move(name));
        }
    }
    // Sorted so that the second pass can use `binary_search`.
    std::ranges::sort(present);
    for (const auto& [name, file] : files) {
        if (below(name, parts) && !std::ranges::binary_search(present, name))
            return fail(name + " is missing");
    }
    return {};
}
