#pragma once
// Texture packs: the packs in the mods folder, and the mods setting as the one
// text value the game reads.
#include "app/json.hpp"
#include "app/walk_limit.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// The kept pack names joined with ","; nothing when none is kept. A name is
/// trimmed and dropped when empty, hidden, holding "," "/" or "\", or repeated.
std::optional<std::string> env_list(const std::vector<std::string>& mods);

namespace mods {

struct ModPack {
    std::string name; ///< the folder's name as it is
    uint64_t textures = 0;
    std::string description; ///< first non-blank line of info.txt, at most 200 characters
    bool partial = false;    ///< the walk stopped at its limit: `textures` is a lower bound
};

struct ModsInfo {
    std::string dir;
    std::vector<ModPack> packs;
};

Json to_json(const ModPack& pack);
Json to_json(const ModsInfo& info);

/// Whether a file name names a replacement texture: 16 hex digits, a
/// non-hex 17th character, at least 20 characters, ending in ".png" (any case).
bool is_texture_name(std::string_view name);

/// The texture files in `folder` and its subfolders down to six levels below
/// a pack (`level` 0); hidden entries are skipped, an unreadable folder counts 0.
/// Links are never walked into; a link counts as a texture only when it
/// names a regular file inside the pack folder `pack`. Every entry seen
/// takes one from `limit`; once it runs out the count stops.
uint64_t count_textures(const std::filesystem::path& pack, const std::filesystem::path& folder,
                        int level, WalkLimit& limit);

/// The limit of one listing: plenty for the largest real packs, and short
/// enough that a hostile tree costs a few seconds of one worker at most.
WalkLimit listing_limit();

/// The packs in the mods folder (the first 1000 found), sorted by lower-cased
/// name; the folder is created first, and an unreadable one gives no packs.
/// Packs walked after the limit ran out are `partial`.
std::vector<ModPack> list(const std::filesystem::path& mods_dir, WalkLimit limit = listing_limit());

} // namespace mods
