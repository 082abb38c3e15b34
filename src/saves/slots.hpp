#pragma once
// Where saves live, which folders are save slots, and how a slot is described
// to the page.
#include "app/json.hpp"
#include "app/places.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Which side a slot or backup belongs to; "port" or "rpcs3" in JSON.
enum class Side { Port, Rpcs3 };

std::string_view side_text(Side side);
/// The side named "port" or "rpcs3"; nothing for any other text.
std::optional<Side> side_from_text(std::string_view text);

/// The port's only user folder.
inline constexpr std::string_view kPortUser = "00000001";

/// Where saves live.
struct Locations {
    std::filesystem::path port;       ///< the port's game data root
    std::filesystem::path rpcs3_home; ///< RPCS3's dev_hdd0/home
    std::filesystem::path backups;    ///< the launcher's save-backups folder

    std::filesystem::path port_savedata() const;
    std::filesystem::path rpcs3_savedata(std::string_view user) const;
    /// The port's trophy folder, which backups can include.
    std::filesystem::path port_trophies() const;
};

/// The locations of these settings; an error when the port's game data root
/// can't be found (`gamedata_root`).
Result<Locations> save_locations(const Settings& settings, const Places& places);
/// RPCS3's and the backups' locations, which need no port; `port` is empty.
Locations locations_without_port(const Places& places);

/// A slot folder name: 10 to 64 ASCII letters, digits, '-' and '_', beginning
/// with NPQR47213 (digital release) or BCQR47212 (disc release).
bool valid_slot(std::string_view name);
/// An RPCS3 user folder name as operations accept it: exactly 8 ASCII digits.
bool valid_rpcs3_user(std::string_view user);

/// "{slot}: not an Vesperun save folder", slot quoted.
std::string not_a_slot(std::string_view slot);

/// One save folder as the page sees it.
struct Slot {
    Side side = Side::Port;
    std::string user;
    std::string name;
    std::string path;
    std::string title;
    std::string subtitle;
    std::string detail;
    uint64_t modified = 0;
    uint64_t size = 0;
    uint32_t files = 0;
    std::optional<std::string> icon;      ///< ICON0.PNG as a data URL
    std::optional<std::string> stateHash; ///< FNV-1a 64 of STATE, 16 hex digits
    std::string sfo;                      ///< "binary", "text" or "none"
};

Json to_json(const Slot& slot);

enum class Icons { Without, With };

/// `Locations::port_savedata` for the port (user ignored), the user's savedata
/// folder for RPCS3, or the user refusal.
Result<std::filesystem::path> savedata_dir(const Locations& locations, Side side,
                                           std::string_view user);
/// The names of the folder's valid slot folders, in byte order; empty when it
/// cannot be read.
std::vector<std::string> slot_names(const std::filesystem::path& folder);
/// The folder's slots, sorted by name; empty when it cannot be read.
std::vector<Slot> slots_in(const std::filesystem::path& folder, Side side, std::string_view user,
                           Icons icons);
/// RPCS3's user folders (names beginning with a digit), sorted.
std::vector<std::string> rpcs3_users(const Locations& locations);
/// The port's slots, or every RPCS3 user's slots in `rpcs3_users` order.
std::vector<Slot> list_slots(const Locations& locations, Side side, Icons icons);
/// The port slot modified last (ties go to the later name): its names, texts,
/// time and SFO kind; its icon, size, file count and STATE hash are left out
/// (hashing every STATE made the status slow).
std::optional<Slot> last_save(const Settings& settings, const Places& places);
