/*
 * Finds, checks and reads the save slots of both sides. `Locations` turns settings and places into
 * the port's savedata folder and each RPCS3 user's savedata folder. `slot_names` lists a folder's
 * valid slot directories in name order, and `slots_in` reads each one with `read_slot`, which
 * walks the slot's files once and uses that walk for its time, size and file count. `list_slots`
 * gives the port's one folder, or every RPCS3 user's folders joined in user order. `last_save`
 * compares only the slots' times and reads just the newest slot.
 */
#include "saves/slots.hpp"

#include "app/byte_reader.hpp"
#include "app/encoding.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/psf.hpp"
#include "formats/sfo.hpp"
#include "saves/tree.hpp"
#include "settings/locations.hpp"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_slot_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_ascii_digit(c) || c == '-' ||
           c == '_';
}

// A save's icon is 320x176 pixels; a larger file is not sent to the page.
constexpr uint64_t kMaxIconBytes = 1 << 20;

// The value, cut to the room the game gives it in PARAM.SFO (TITLE and
// SUB_TITLE 128 bytes, DETAIL 1024), so no damaged file swells an answer.
std::string shown_value(const std::optional<SfoValues>& values, const std::string& key,
                        size_t room) {
    if (!values)
        return {};
    const auto it = values->find(key);
    return it == values->end() ? std::string() : std::string(cut_utf8(it->second, room));
}

// The slot's time: its STATE file, else its PARAM.SFO, else its newest file
// (the folder is walked only then, when `files` is not given).
uint64_t slot_modified(const fs::path& folder, const std::vector<WalkedFile>* files = nullptr) {
    // A zero from `mtime` counts as no file, so a missing STATE falls through to PARAM.SFO and
    // then to the newest file; an empty folder gives 0.
    if (const uint64_t state = mtime(folder / "STATE"))
        return state;
    if (const uint64_t sfo = mtime(folder / "PARAM.SFO"))
        return sfo;
    uint64_t newest = 0;
    for (const auto& file : files ? *files : walk(folder))
        newest = std::max(newest, mtime(file.path));
    return newest;
}

// A slot's names and its texts from PARAM.SFO.
Slot slot_texts(const fs::path& folder, Side side, std::string_view user, std::string name) {
    // A missing or unreadable PARAM.SFO leaves `values` empty, so title, subtitle and detail are
    // all empty strings and `sfo` becomes "none".
    const auto sfo = read_file(folder / "PARAM.SFO", kMaxSfoBytes);
    const auto values = sfo ? std::optional(sfo_values(byte_span(*sfo))) : std::nullopt;
    Slot slot;
    slot.side = side;
    slot.user = user;
    slot.name = std::move(name);
    slot.path = path_text(folder);
    slot.title = shown_value(values, "TITLE", 128);
    slot.subtitle = shown_value(values, "SUB_TITLE", 128);
    slot.detail = shown_value(values, "DETAIL", 1024);
    // The texts come from `sfo_values` in every case; `psf_parse` only decides whether the file is
    // reported as "binary" or "text".
    slot.sfo = !sfo ? "none" : psf_parse(byte_span(*sfo)) ? "binary" : "text";
    return slot;
}

// What the Home page shows of a slot: its texts and its time.
Slot slot_summary(const fs::path& folder, std::string name, uint64_t modified) {
    Slot slot = slot_texts(folder, Side::Port, kPortUser, std::move(name));
    slot.modified = modified;
    return slot;
}

Slot read_slot(const fs::path& folder, Side side, std::string_view user, std::string name,
               Icons icons) {
    // The one walk feeds both the time fallback and the size and count below, so the folder is
    // never walked twice.
    const auto files = walk(folder);
    Slot slot = slot_texts(folder, side, user, std::move(name));
    slot.modified = slot_modified(folder, &files);
    for (const auto& file : files) {
        std::error_code ec;
        // A file whose size cannot be read adds nothing to the size but is still counted in
        // `files`.
        const auto size = fs::file_size(file.path, ec);
        slot.size += ec ? 0 : size;
    }
    slot.files = static_cast<uint32_t>(files.size());
    if (icons == Icons::With)
        slot.icon = data_url(folder / "ICON0.PNG", "image/png", kMaxIconBytes);
    // When STATE cannot be hashed, `stateHash` stays empty and `to_json` sends it as null.
    if (const auto state = hash_file(folder / "STATE"))
        slot.stateHash = hash_text(*state);
    return slot;
}

} // namespace

std::string_view side_text(Side side) {
    return side == Side::Port ? "port" : "rpcs3";
}

std::optional<Side> side_from_text(std::string_view text) {
    if (text == "port")
        return Side::Port;
    if (text == "rpcs3")
        return Side::Rpcs3;
    return std::nullopt;
}

fs::path Locations::port_savedata() const {
    // For a port root "/g" this gives "/g/dev_hdd0/home/" + kPortUser + "/savedata".
    return port / "dev_hdd0/home" / kPortUser / "savedata";
}

fs::path Locations::rpcs3_savedata(std::string_view user) const {
    return rpcs3_home / user / "savedata";
}

fs::path Locations::port_trophies() const {
    return port / "trophies";
}

Result<Locations> save_locations(const Settings& settings, const Places& places) {
    Locations locations = locations_without_port(places);
    // A failure to resolve the game data root is returned as an error. `saves_overview` then falls
    // back to `locations_without_port`.
    locations.port = TRY(gamedata_root(settings, places.data));
    return locations;
}

Locations locations_without_port(const Places& places) {
    // Built from `places` alone, with an empty port path, for callers that have no game data root.
    return {{}, places.rpcs3 / "dev_hdd0/home", places.data / "save-backups"};
}

bool valid_slot(std::string_view name) {
    // The prefix takes 9 characters, so a name needs at least one more. "NPQR47213" alone is
    // refused, while "NPQR47213X" passes when every character is a letter, digit, '-' or '_'.
    if (name.size() <= 9 || name.size() > 64)
        return false;
    if (!name.starts_with("NPQR47213") && !name.starts_with("BCQR47212"))
        return false;
    return std::ranges::all_of(name, is_slot_char);
}

bool valid_rpcs3_user(std::string_view user) {
    // Exactly eight ASCII digits. Because only digits are allowed, a user text can never add a
    // separator or ".." to the path.
    return user.size() == 8 && std::ranges::all_of(user, is_ascii_digit);
}

std::string not_a_slot(std::string_view slot) {
    return in_quotes(slot) + ": not an Vesperun save folder";
}

Json to_json(const Slot& slot) {
    return Json{{"side", side_text(slot.side)},
                {"user", slot.user},
                {"name", slot.name},
                {"path", slot.path},
                {"title", slot.title},
                {"subtitle", slot.subtitle},
                {"detail", slot.detail},
                {"modified", slot.modified},
                {"size", slot.size},
                {"files", slot.files},
                {"icon", text_or_null(slot.icon)},
                {"stateHash", text_or_null(slot.stateHash)},
                {"sfo", slot.sfo}};
}

Result<fs::path> savedata_dir(const Locations& locations, Side side, std::string_view user) {
    if (side == Side::Port)
        return locations.port_savedata();
    // The port side ignores `user`; only RPCS3 users are checked.
    if (!valid_rpcs3_user(user))
        return fail(in_quotes(user) + ": not an RPCS3 user folder");
    return locations.rpcs3_savedata(user);
}

std::vector<std::string> slot_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A failed open or step ends the listing quietly, and the names found so far are returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code type_error;
        // Entries whose type cannot be read are skipped, like files with slot-like names.
        if (valid_slot(name) && it->is_directory(type_error) && !type_error)
            names.push_back(std::move(name));
    }
    // Name order is what `last_save` relies on to settle ties.
    std::ranges::sort(names);
    return names;
}

std::vector<Slot> slots_in(const fs::path& folder, Side side, std::string_view user, Icons icons) {
    std::vector<Slot> slots;
    for (auto& name : slot_names(folder)) {
        const fs::path slot = folder / name;
        slots.push_back(read_slot(slot, side, user, std::move(name), icons));
    }
    return slots;
}

std::vector<std::string> rpcs3_users(const Locations& locations) {
    std::vector<std::string> users;
    std::error_code ec;
    fs::directory_iterator it(locations.rpcs3_home, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code type_error;
        // Only the first character is checked, so "1abc" is listed here even though `savedata_dir`
        // refuses it as a user.
        if (!name.empty() && is_ascii_digit(name[0]) && it->is_directory(type_error) && !type_error)
            users.push_back(std::move(name));
    }
    std::ranges::sort(users);
    return users;
}

std::vector<Slot> list_slots(const Locations& locations, Side side, Icons icons) {
    if (side == Side::Port)
        return slots_in(locations.port_savedata(), Side::Port, kPortUser, icons);
    std::vector<Slot> slots;
    for (const auto& user : rpcs3_users(locations)) {
        auto found = slots_in(locations.rpcs3_savedata(user), Side::Rpcs3, user, icons);
        // Slots are appended user by user, keeping each user's name order.
        std::ranges::move(found, std::back_inserter(slots));
    }
    return slots;
}

std::optional<Slot> last_save(const Settings& settings, const Places& places) {
    const auto locations = save_locations(settings, places);
    if (!locations)
        return std::nullopt;
    // Only the times decide; the newest slot alone is read.
    const fs::path folder = locations->port_savedata();
    std::optional<std::string> newest;
    uint64_t newest_time = 0;
    // Slots come in name order, so `>=` lets the later name win a tie.
    for (auto& name : slot_names(folder)) {
        const uint64_t modified = slot_modified(folder / name);
        // `!newest` takes the first slot even when its time is 0. With "…A" and "…B" both at time
        // 100, "…B" comes second and wins.
        if (!newest || modified >= newest_time) {
            newest = std::move(name);
            newest_time = modified;
        }
    }
    if (!newest)
        return std::nullopt;
    // The time used for the choice is passed in, so it is not worked out a second time.
    return slot_summary(folder / *newest, *newest, newest_time);
}
