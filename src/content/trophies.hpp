#pragma once
// The game's trophies: read from TROPHY.TRP in the user's copy, with the unlock
// times the port records under the game data root. Only reads.
#include "app/json.hpp"
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trophies {

struct Trophy {
    uint32_t id = 0;
    std::string grade;
    std::string name;
    std::string detail;
    bool hidden = false;
    uint64_t unlockedAt = 0;
    std::string icon; ///< a PNG data URL, or empty
};

struct TrophyList {
    std::string commId;
    std::string title;
    std::vector<Trophy> trophies;
};

Json to_json(const Trophy& trophy);
Json to_json(const TrophyList& list);

/// One named file inside TROPHY.TRP.
struct TrpEntry {
    std::string name; ///< Latin-1 bytes as read
    std::span<const uint8_t> data;
};

/// The entries of a TROPHY.TRP whose data lies inside the package; empty for a
/// package with a bad header. At most 4096 entries are read.
std::vector<TrpEntry> trp_entries(std::span<const uint8_t> package);

/// The trophy text file for a game language code ("pt" → TROP_07.SFM).
std::string_view text_file_for(std::string_view lang);

/// The text between the first "<name>" and the first "</name>" after it.
std::optional<std::string_view> tag(std::string_view text, std::string_view name);
/// The text between the first `name="` and the next double quote.
std::optional<std::string_view> attr(std::string_view text, std::string_view name);
/// The five XML character references replaced, "&amp;" last.
std::string unescape(std::string_view text);
/// The decimal number after the quoted member name and a colon.
std::optional<uint64_t> parse_unlocked(std::string_view piece, std::string_view name);

/// The (id, timestamp) pairs of the port's unlock record, in file order: each
/// object after the outer one that has both as plain decimal members; none
/// when the text is not valid UTF-8.
std::vector<std::pair<uint32_t, uint64_t>> unlock_record(std::string_view text);

/// The title and trophies of a trophy text file, in file order, without
/// unlock times or icons.
TrophyList parse_text(std::string_view text);

/// The trophies of the copy whose file system folder is `vfs`, with the
/// unlock times recorded below the game data root (none without one).
Result<TrophyList> list(const std::filesystem::path& vfs,
                        const std::optional<std::filesystem::path>& gamedata,
                        std::string_view lang);

} // namespace trophies
