/*
 * Adds the launcher's entry to, and removes it from, each Steam account's binary shortcuts.vdf,
 * and manages the entry's artwork in that account's grid folder. add reads the list, rebuilds it
 * with with_entry, places the art through place_art, and then replaces the list, first backing up
 * the old one; remove runs without_entry, replace and delete_art. An entry counts as ours when
 * is_ours matches its Exe or its appid, and that appid is derived from the executable path.
 * Artwork goes through the art record, so a file of one of our names that the player owns is
 * neither overwritten nor deleted.
 */
#include "steam/shortcuts.hpp"

#include "app/byte_reader.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "steam/art.hpp"
#include "steam/art_record.hpp"

#include <algorithm>
#include <cerrno>
#include <libdeflate.h>
#include <new>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace steam {

namespace {

// This name goes into AppName and also into the appid hash, so changing it changes every appid and
// every artwork name.
constexpr std::string_view kGameName = "Vesperun";
constexpr std::string_view kListName = "shortcuts.vdf";
// Both suffixes are appended to "shortcuts.vdf", for example shortcuts.vdf.vesperun1-backup in the
// same config folder.
constexpr std::string_view kBackupSuffix = ".vesperun1-backup";
constexpr std::string_view kTempSuffix = ".vesperun1-tmp";
constexpr std::string_view kShortcuts = "shortcuts";
constexpr std::string_view kNotAList = "\"shortcuts\" is not a list";

// Real lists hold a few kilobytes per game; the cap only keeps a hostile file
// from taking the memory.
constexpr uint64_t kMaxListBytes = 64u << 20;

fs::path list_path(const fs::path& config) {
    return config / kListName;
}

fs::path sibling(const fs::path& config, std::string_view suffix) {
    return config / (std::string(kListName) + std::string(suffix));
}

std::string quoted(const fs::path& path) {
    return "\"" + path_text(path) + "\"";
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A key as an unsigned 64-bit decimal number: digits, one optional leading
// "+", no overflow.
std::optional<uint64_t> key_number(std::string_view key) {
    // A lone "+" leaves an empty key, which all_digits rejects.
    if (key.starts_with('+'))
        key.remove_prefix(1);
    if (!all_digits(key))
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : key) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Overflow test: value * 10 + digit fits in 64 bits only if value is at most (UINT64_MAX -
        // digit) / 10.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// It takes 128 bits because next_key can reach UINT64_MAX + 1, which std::to_string cannot print;
// the do-while gives "0" for zero.
std::string decimal(unsigned __int128 value) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return out;
}

// The key for a new entry: past every numeric key and never below the count,
// so it collides with none.
std::string next_key(const std::vector<vdf::Entry>& entries) {
    // For example, keys "0", "1" and "7" start at a count of 3 and rise to 7 + 1, giving "8"; keys
    // "a" and "b" give "2".
    unsigned __int128 key = entries.size();
    for (const auto& e : entries) {
        if (const auto n = key_number(e.key))
            key = std::max(key, static_cast<unsigned __int128>(*n) + 1);
    }
    return decimal(key);
}

vdf::Value text(std::string_view s) {
    return vdf::Str{std::string(s)};
}

vdf::Value number(int32_t n) {
    return vdf::Int32{n};
}

// The entry's fields are listed in this order. The appid is stored as an Int32 holding the same 32
// bits, so with its top bit set it reads as negative.
vdf::List new_entry(const Target& target, std::string_view icon) {
    vdf::List list;
    list.end = vdf::kEnd;
    const std::pair<std::string_view, vdf::Value> fields[] = {
        {"appid", number(static_cast<int32_t>(appid(target)))},
        {"AppName", text(kGameName)},
        {"Exe", text(target.exe)},
        {"StartDir", text(target.start_dir)},
        {"icon", text(icon)},
        {"ShortcutPath", text("")},
        {"LaunchOptions", text("")},
        {"IsHidden", number(0)},
        {"AllowDesktopConfig", number(1)},
        {"AllowOverlay", number(1)},
        {"OpenVR", number(0)},
        {"Devkit", number(0)},
        {"DevkitGameID", text("")},
        {"DevkitOverrideAppID", number(0)},
        {"LastPlayTime", number(0)},
        {"FlatpakAppID", text("")},
        {"tags", vdf::Nested{vdf::List{{}, vdf::kEnd}}},
    };
    for (const auto& [key, value] : fields)
        list.entries.push_back({std::string(key), value});
    return list;
}

Result<vdf::List> parse_or_new(std::string_view bytes) {
    // An empty input, which is what read gives when there is no list, starts a new root.
    if (bytes.empty())
        return vdf::List{};
    return vdf::parse(byte_span(bytes));
}

// The first outermost entry keyed "shortcuts"; null when there is none.
vdf::Entry* shortcuts_entry(vdf::List& root) {
    for (auto& e : root.entries) {
        // Only the first match is used; any later "shortcuts" entries are left untouched.
        if (vdf::same_key(e.key, kShortcuts))
            return &e;
    }
    return nullptr;
}

// The shortcuts list, made when missing; an error when it is of another kind.
Result<vdf::List*> shortcuts_of(vdf::List& root) {
    if (vdf::Entry* found = shortcuts_entry(root)) {
        auto* nested = std::get_if<vdf::Nested>(&found->value);
        // An existing "shortcuts" that is not a list is refused rather than replaced, so its data
        // is never lost.
        if (nested == nullptr)
            return fail(std::string(kNotAList));
        return &nested->list;
    }
    root.entries.push_back({std::string(kShortcuts), vdf::Nested{vdf::List{{}, vdf::kEnd}}});
    // A root that was made new has no end marker yet, so it is given one.
    if (!root.end)
        root.end = vdf::kEnd;
    // This pointer is only valid while root.entries does not change.
    return &std::get<vdf::Nested>(root.entries.back().value).list;
}

std::string encoded(const vdf::List& root) {
    std::string out;
    vdf::write_list(out, root);
    return out;
}

// A list that cannot be read or parsed is refused with the account and the
// file named, so the player knows which one to look at.
template <class T> Result<T> in_list(const User& user, Result<T> result) {
    if (result)
        return result;
    const std::string file = path_text(list_path(user.config));
    std::string error = std::move(result).error();
    // The file path is added only if the error does not already start with it. The result reads
    // "Steam account ID: FILE: error".
    if (!error.starts_with(file))
        error = file + ": " + error;
    return fail("Steam account " + user.id + ": " + error);
}

} // namespace

// A link there would send the artwork to, and delete it from, wherever it
// points: the user's own files of those names would be replaced.
Result<fs::path> art_folder(const User& user) {
    const fs::path grid = user.config / "grid";
    std::error_code ec;
    const auto status = fs::symlink_status(grid, ec);
    // A folder that is missing is fine, since place_art creates it; any other failure to stat it
    // is an error.
    if (ec && ec != std::errc::no_such_file_or_directory)
        return fail(file_error(grid, ec));
    // symlink_status does not follow links, so a link, even one to a folder, is refused along with
    // anything that is not a folder.
    if (fs::exists(status) && !fs::is_directory(status))
        return fail("Steam account " + user.id + ": its artwork folder " + path_text(grid) +
                    " is a link or not a folder, so the launcher leaves it alone; make it a "
                    "plain folder and try again");
    return grid;
}

namespace {

std::string_view bytes_of(const std::vector<uint8_t>& png) {
    // The view points into the PNG vector, so the Images must outlive its use.
    return {reinterpret_cast<const char*>(png.data()), png.size()};
}

// Writes each image whose file is missing or still holds the bytes we wrote;
// the player's own files stay. The record first takes the new digests beside
// the old ones and then keeps only the new: wherever a write is cut short,
// every file of ours is still proven ours. Gives the names of the files kept.
Result<std::vector<std::string>>
place_art(const fs::path& grid, const std::array<std::string, 5>& names, const Images& images) {
    std::error_code ec;
    fs::create_directories(grid, ec);
    if (ec)
        return fail(file_error(grid, ec));
    // An unreadable record proves nothing: every file there counts as the player's.
    const ArtRecord before = read_art_record(grid).value_or(ArtRecord{});
    // All three records start as a copy of before, so entries for other names stay as they are.
    ArtRecord during = before, after = before;
    std::vector<std::string> kept;
    const std::array<std::string_view, 5> files = {bytes_of(images.portrait), bytes_of(images.wide),
                                                   bytes_of(images.hero), bytes_of(images.icon),
                                                   bytes_of(images.logo)};
    std::vector<size_t> ours;
    for (size_t i = 0; i < names.size(); ++i) {
        // Each name is dropped from after first and added back only if it is written. A player's
        // file therefore leaves both records.
        after.erase(names[i]);
        if (owner(grid, names[i], before) == Owner::Player) {
            during.erase(names[i]);
            kept.push_back(names[i]);
            continue;
        }
        // For example, if before holds [A] for "123p.png" and the new bytes hash to B, then during
        // holds [A, B] and after holds [B].
        const std::string digest = sha256_hex(files[i]);
        auto& may_hold = during[names[i]];
        if (std::find(may_hold.begin(), may_hold.end(), digest) == may_hold.end())
            may_hold.push_back(digest);
        after[names[i]] = {digest};
        ours.push_back(i);
    }
    // The record is rewritten only when it changes, so a second run that changes nothing writes
    // nothing.
    if (during != before)
        TRY(write_art_record(grid, during));
    for (const size_t i : ours)
        TRY(write_file_atomic(grid / names[i], grid / (names[i] + ".tmp"), files[i]));
    if (after != during)
        TRY(write_art_record(grid, after));
    return kept;
}

// Deletes the files that still hold the bytes we wrote; the player's stay.
Result<void> delete_art(const fs::path& grid, const std::array<std::string, 5>& names) {
    const auto before = read_art_record(grid);
    // An unreadable record proves nothing, so nothing is deleted and the call still succeeds.
    if (!before)
        return {};
    ArtRecord record = *before;
    for (const auto& name : names) {
        // The name leaves the record even when its file stays as the player's.
        record.erase(name);
        if (owner(grid, name, *before) != Owner::Us)
            continue;
        const fs::path file = grid / name;
        std::error_code ec;
        // remove returns false with no error when the file is already gone, which counts as
        // success.
        if (!fs::remove(file, ec) && ec)
            return fail(file_error(file, ec));
    }
    if (record == *before)
        return {};
    return write_art_record(grid, record);
}

bool list_has(const User& user, const Target& target) {
    // Any failure to read or parse gives false; only bad_alloc escapes, and user_has catches it.
    const auto bytes = read(user.config);
    if (!bytes || bytes->empty())
        return false;
    auto root = vdf::parse(byte_span(*bytes));
    if (!root)
        return false;
    vdf::Entry* found = shortcuts_entry(*root);
    auto* nested = found ? std::get_if<vdf::Nested>(&found->value) : nullptr;
    if (nested == nullptr)
        return false;
    return std::any_of(nested->list.entries.begin(), nested->list.entries.end(),
                       [&](const vdf::Entry& e) { return is_ours(e.value, target); });
}

} // namespace

Target make_target(const fs::path& executable) {
    const fs::path parent = executable.parent_path();
    // Both paths are stored quoted. For example, /opt/v/run gives Exe "\"/opt/v/run\"" and
    // StartDir "\"/opt/v\""; a bare file name has an empty parent and gets "/".
    return {quoted(executable), parent.empty() ? quoted("/") : quoted(parent)};
}

uint32_t appid(const Target& target) {
    const std::string bytes = target.exe + std::string(kGameName);
    // This is the CRC-32 of the quoted Exe plus the game name, with the top bit forced on. The
    // same Target always gives the same id, which is how art_names and is_ours find earlier
    // entries.
    return libdeflate_crc32(0, bytes.data(), bytes.size()) | 0x80000000u;
}

std::array<std::string, 5> art_names(uint32_t id) {
    const std::string n = std::to_string(id);
    // The order matches the Images fields in place_art: portrait, wide, hero, icon, logo. Index 3,
    // the icon, is the one add puts in the entry.
    return {n + "p.png", n + ".png", n + "_hero.png", n + "_icon.png", n + "_logo.png"};
}

std::vector<User> users(const fs::path& steam_folder) {
    std::vector<User> found;
    std::error_code ec;
    fs::directory_iterator it(steam_folder / "userdata", ec);
    // An error while listing stops the loop, and the accounts found so far are returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string id = lossy_utf8(it->path().filename().string());
        // Only all-digit folder names other than "0" that hold a config folder count as accounts.
        if (id == "0" || !all_digits(id))
            continue;
        const fs::path config = it->path() / "config";
        if (is_folder(config))
            found.push_back({id, config});
    }
    // Accounts are sorted as strings, so "100" comes before "99".
    std::sort(found.begin(), found.end(), [](const User& a, const User& b) { return a.id < b.id; });
    return found;
}

Result<std::string> read(const fs::path& config) {
    const fs::path path = list_path(config);
    // Only a list that is not there at all reads as empty; one we may not
    // read is an error, so it is never replaced by a new list.
    struct stat st {};
    // lstat looks at the name itself, so a link there, even a dangling one, is read rather than
    // treated as missing.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return std::string();
    return read_file(path, kMaxListBytes);
}

Result<void> replace(const fs::path& config, std::string_view bytes) {
    // A list that does not parse is never written.
    if (!vdf::parse(byte_span(bytes)))
        return fail(path_text(list_path(config)) + ": the new list would not read back");
    const fs::path list = list_path(config);
    // The backup is overwritten on each replace and flushed before the new list is written. It
    // therefore holds the list as it was just before this call.
    if (is_file(list)) {
        const fs::path backup = sibling(config, kBackupSuffix);
        const std::string old = TRY(read_file(list, kMaxListBytes));
        TRY(write_file_atomic(backup, fs::path(backup.string() + std::string(kTempSuffix)), old,
                              Durability::Flushed));
    }
    return write_file_atomic(list, sibling(config, kTempSuffix), bytes, Durability::Flushed);
}

vdf::List entry(const Target& target, std::string_view icon,
                const std::optional<vdf::List>& existing) {
    if (!existing)
        return new_entry(target, icon);
    // The copy keeps every other field, such as the player's tags and LastPlayTime, and resets
    // only the five that identify and launch the game.
    vdf::List list = *existing;
    list.set("appid", number(static_cast<int32_t>(appid(target))));
    list.set("AppName", text(kGameName));
    list.set("Exe", text(target.exe));
    list.set("StartDir", text(target.start_dir));
    list.set("icon", text(icon));
    return list;
}

bool is_ours(const vdf::Value& value, const Target& target) {
    const auto* nested = std::get_if<vdf::Nested>(&value);
    if (nested == nullptr)
        return false;
    const vdf::List& list = nested->list;
    // A matching Exe is enough; otherwise the appid decides.
    if (list.get_str("Exe") == target.exe)
        return true;
    for (const auto& e : list.entries) {
        if (!vdf::same_key(e.key, "appid"))
            continue;
        const auto* id = std::get_if<vdf::Int32>(&e.value);
        // Only the first appid key is checked. It must be an Int32, and its bits are compared as
        // unsigned.
        return id != nullptr && static_cast<uint32_t>(id->value) == appid(target);
    }
    return false;
}

void renumber(std::vector<vdf::Entry>& entries, size_t count) {
    // count is clamped to the number of entries; entries past count keep their keys.
    count = std::min(count, entries.size());
    for (size_t i = 0; i < count; ++i)
        entries[i].key = std::to_string(i);
}

Result<std::string> with_entry(std::string_view old, const Target& target, std::string_view icon) {
    vdf::List root = TRY(parse_or_new(old));
    vdf::List& shortcuts = *TRY(shortcuts_of(root));
    auto& entries = shortcuts.entries;

    std::vector<size_t> ours;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (is_ours(entries[i].value, target))
            ours.push_back(i);
    }
    if (ours.empty()) {
        // next_key avoids every existing numeric key, so no entry is overwritten.
        const std::string key = next_key(entries);
        entries.push_back({key, vdf::Nested{entry(target, icon, std::nullopt)}});
        return encoded(root);
    }
    // This entry stays in place; the erasures below are all at higher indices, so this reference
    // stays valid.
    auto& first = std::get<vdf::Nested>(entries[ours.front()].value).list;
    first = entry(target, icon, first);
    // Duplicates are erased from the last one back to the second, so the indices still to be
    // erased stay correct.
    for (size_t k = ours.size() - 1; k > 0; --k)
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(ours[k]));
    // Keys are renumbered only when duplicates were removed. A single match keeps every key as it
    // was.
    if (ours.size() > 1)
        renumber(entries, entries.size());
    return encoded(root);
}

Result<std::optional<std::string>> without_entry(std::string_view old, const Target& target) {
    if (old.empty())
        return std::nullopt;
    vdf::List root = TRY(vdf::parse(byte_span(old)));
    vdf::Entry* found = shortcuts_entry(root);
    auto* nested = found ? std::get_if<vdf::Nested>(&found->value) : nullptr;
    // Unlike shortcuts_of, a "shortcuts" that is not a list is left alone here and is not an
    // error.
    if (nested == nullptr)
        return std::nullopt;
    auto& entries = nested->list.entries;
    const size_t before = entries.size();
    std::erase_if(entries, [&](const vdf::Entry& e) { return is_ours(e.value, target); });
    if (entries.size() == before)
        return std::nullopt;
    // Keys are renumbered from 0 after the removal, so no gaps are left.
    renumber(entries, entries.size());
    return encoded(root);
}

Result<std::vector<std::string>> add(const User& user, const Target& target, const Images* images) {
    const auto names = art_names(appid(target));
    fs::path grid = user.config / "grid";
    // The artwork folder is checked only when there are pictures to place; without them the entry
    // gets an empty icon.
    if (images)
        grid = TRY(art_folder(user));
    const std::string icon = images ? path_text(grid / names[3]) : std::string();
    // The list is read and rebuilt before any file is written, so an unreadable or malformed list
    // aborts with nothing changed.
    const std::string old = TRY(in_list(user, read(user.config)));
    const std::string fresh = TRY(in_list(user, with_entry(old, target, icon)));
    std::vector<std::string> kept;
    if (images)
        kept = TRY(place_art(grid, names, *images));
    // An unchanged list is not rewritten, which also leaves the backup as it was.
    if (fresh != old)
        TRY(replace(user.config, fresh));
    return kept;
}

Result<bool> remove(const User& user, const Target& target) {
    // A linked or non-folder artwork folder is refused before the list is touched.
    const fs::path grid = TRY(art_folder(user));
    const std::string old = TRY(in_list(user, read(user.config)));
    const auto fresh = TRY(in_list(user, without_entry(old, target)));
    if (fresh)
        TRY(replace(user.config, *fresh));
    // The artwork is deleted only after the list no longer names it; the result says whether the
    // list changed.
    TRY(delete_art(grid, art_names(appid(target))));
    return fresh.has_value();
}

bool user_has(const User& user, const Target& target) {
    // A list too large for the memory left counts as one we cannot read: the
    // status answers all the same.
    try {
        // list_has reports every other failure as false.
        return list_has(user, target);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace steam
