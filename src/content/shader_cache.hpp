#pragma once
// The game's shader cache folder: where it is, how big, and emptying it.
#include "app/app_state.hpp"
#include "app/places.hpp"
#include "app/json.hpp"
#include "app/result.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

inline constexpr std::string_view kCacheGameRunningText =
    "the game is running: close it before clearing the shader cache";

/// Whether a file name is one the game writes in its shader cache folder:
/// "vesperun1-" … ".bin" (its pipeline cache), or Finder's ".DS_Store".
bool is_cache_file_name(std::string_view name);

struct ShaderCacheInfo {
    std::optional<std::string> path; ///< nothing when the cache is turned off
    uint64_t bytes = 0;
    uint64_t files = 0;
};

Json to_json(const ShaderCacheInfo& info);

struct DirUsage {
    uint64_t bytes = 0;
    uint64_t files = 0;
};

/// Bytes and non-folder entries below `folder`, links not followed; what
/// can't be read is left out. The walk is bounded (entries, time and depth):
/// a cache pointed at a huge tree gives the sums of what was seen.
DirUsage dir_usage(const std::filesystem::path& folder);

/// The cache folder for these extra environment lines: `PS3_SHADER_CACHE`
/// when set ("" or "0" turn the cache off), else data root + "shader-cache".
std::optional<std::filesystem::path> shader_cache_dir(std::string_view extra_env,
                                                     const std::filesystem::path& data);

/// The folder the game uses with these settings: a relative setting is taken
/// from the port folder, the game's working folder; nothing when the cache is
/// off, or the setting is relative and no port is installed.
std::optional<std::filesystem::path> game_cache_dir(const Settings& settings,
                                                   const std::filesystem::path& data);

/// The record of a cache folder (or of a turned-off cache).
ShaderCacheInfo shader_cache_info(const std::optional<std::filesystem::path>& folder);
/// The record of the cache the settings file names now.
ShaderCacheInfo shader_cache_info_now(const Settings& settings, const Places& places);

/// Removes the cache folder holding the game idle; refused while the game runs.
/// Only a folder that is recognisably the game's cache is removed: a real
/// folder (not a link) holding nothing but cache files
/// (`is_cache_file_name`), and none of the home, data root, install, port or
/// game data folders (nor a folder holding one). Anything else is refused with
/// a message and nothing is removed.
Result<ShaderCacheInfo> shader_cache_clear(AppState& state, const Settings& settings,
                                           const Places& places);
