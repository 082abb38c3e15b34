#pragma once
// The game's entry in every Steam account's list of non-Steam shortcuts
// (config/shortcuts.vdf) and its artwork in config/grid. Steam's list holds
// all of the user's non-Steam games, so it is written only after it parsed,
// only when it changes, with a backup of the old file, and atomically.
#include "app/result.hpp"
#include "formats/vdf.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace steam {

struct Images;

/// One Steam account on this machine.
struct User {
    std::string id;               ///< its folder name under userdata (digits)
    std::filesystem::path config; ///< userdata/ID/config
};

/// What the shortcut starts, as Steam stores it: paths in double quotes.
struct Target {
    std::string exe;
    std::string start_dir;
};

/// The target for an executable; the start folder is its parent ("/" without one).
Target make_target(const std::filesystem::path& executable);
/// The shortcut ID Steam derives: CRC-32 of the quoted exe and the game's name, bit 31 set.
uint32_t appid(const Target& target);
/// Artwork file names in the order of `Images`: portrait, wide, hero, icon, logo.
std::array<std::string, 5> art_names(uint32_t appid);

/// The accounts under the Steam folder's userdata, sorted by id (byte order).
std::vector<User> users(const std::filesystem::path& steam_folder);
/// The account's list file's bytes; empty when there is none.
Result<std::string> read(const std::filesystem::path& config);
/// Puts new bytes in place of the list file: the old file is copied to the
/// backup first, then the new one is written to a flushed temporary file and
/// renamed over it. Bytes that do not read as a list are refused.
Result<void> replace(const std::filesystem::path& config, std::string_view bytes);

/// The game's entry list: a new one, or `existing` with only its first five
/// keys set, everything else it holds kept.
vdf::List entry(const Target& target, std::string_view icon,
                const std::optional<vdf::List>& existing);
/// Whether a shortcut entry is the game's: its Exe, else its appid.
bool is_ours(const vdf::Value& value, const Target& target);
/// Keys the first `count` entries "0", "1", … in order.
void renumber(std::vector<vdf::Entry>& entries, size_t count);

/// The bytes of the list `old` (empty: no file) with the game's entry added or
/// updated, duplicates of it dropped.
Result<std::string> with_entry(std::string_view old, const Target& target, std::string_view icon);
/// The bytes of the list `old` without the game's entries; none when nothing
/// was dropped.
Result<std::optional<std::string>> without_entry(std::string_view old, const Target& target);

/// The account's artwork folder (config/grid), when it is a plain folder or
/// not there yet; a link or anything else there is refused, naming the account.
Result<std::filesystem::path> art_folder(const User& user);
/// Adds or updates the game's entry for the account, placing the artwork
/// first when there is some; gives the names of the artwork files kept
/// because they are the player's own (see art_record.hpp). A list that does
/// not read is refused naming the account and the file.
Result<std::vector<std::string>> add(const User& user, const Target& target, const Images* images);
/// Drops the game's entries and deletes the artwork files that still hold
/// what the launcher wrote; whether the list changed.
Result<bool> remove(const User& user, const Target& target);
/// Whether the account's list holds the game's entry (false for any unreadable list).
bool user_has(const User& user, const Target& target);

} // namespace steam
