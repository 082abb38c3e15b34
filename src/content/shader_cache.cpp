/*
 * Finds, measures and empties the game's shader cache folder. shader_cache_dir reads the folder
 * from the extra environment lines, game_cache_dir resolves it against the port, and
 * shader_cache_info sizes it with a bounded recursive walk. Clearing runs a chain of refusals
 * before anything is deleted: the folder must be a real directory, must not be or hold a protected
 * folder, and must contain only regular files with cache names. Removal then goes through one open
 * descriptor with unlinkat and ends with rmdir, and shader_cache_clear holds the game idle across
 * the whole chain.
 */
#include "content/shader_cache.hpp"

#include "app/text.hpp"
#include "app/walk_limit.hpp"
#include "platform/processes.hpp"
#include "settings/extra_env.hpp"
#include "settings/locations.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The game's cache is one flat folder of a few files; a walk of anything
// else stops here.
constexpr uint64_t kUsageEntries = 200000;
constexpr std::chrono::seconds kUsageTime{3};
constexpr int kUsageDepth = 64;

// Adds the sizes below `folder` into `usage`. Every entry seen takes one from `limit`, which is
// shared by every level of the recursion, so a deep tree and a wide one spend the same budget.
// Folders more than 64 levels below the start add nothing, and an unreadable folder ends its own
// loop without touching the sums.
void add_usage(const fs::path& folder, int depth, WalkLimit& limit, DirUsage& usage) {
    if (depth > kUsageDepth)
        return;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end && limit.take(); it.increment(ec)) {
        struct stat info {};
        // lstat, not stat, so a link to a folder counts as a link and is never walked into; an
        // entry that vanished meanwhile is skipped.
        if (::lstat(it->path().c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            add_usage(it->path(), depth + 1, limit, usage);
            continue;
        }
        // Links, devices and sockets count by their own size, not their target's.
        usage.bytes += static_cast<uint64_t>(info.st_size);
        usage.files += 1;
    }
}

// Runs the name through lossy_utf8 before quoting it, since refusal messages show raw file names.
std::string quoted_name(const std::string& name) {
    return "\"" + lossy_utf8(name) + "\"";
}

// Whether `inner` is `outer` or lies below it, both in canonical form.
bool within(const fs::path& inner, const fs::path& outer) {
    // Compares component by component: outer /a/b holds inner /a/b/c, because mismatch reaches the
    // end of outer, but not /a/bc, whose second component differs from "b".
    const auto [outer_end, _] =
        std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outer_end == outer.end();
}

// The folders a cache may never be, nor hold, with the names the refusal uses.
std::vector<std::pair<fs::path, std::string_view>> protected_folders(const Settings& settings,
                                                                    const Places& places) {
    std::vector<std::pair<fs::path, std::string_view>> folders = {
        {places.home, "the home folder"},
        {places.data, "the launcher's data folder"},
        {fs::path(settings.installDir), "the install folder"},
    };
    // The port and game data folders join the list only when the settings resolve them; the first
    // three are always checked.
    if (const auto install = resolve_install(settings.installDir))
        folders.emplace_back(fs::path(install->portDir), "the port folder");
    if (const auto gamedata = gamedata_root(settings, places.data))
        folders.emplace_back(*gamedata, "the game data folder");
    return folders;
}

Result<void> check_not_protected(const fs::path& folder, const fs::path& real,
                                 const Settings& settings, const Places& places) {
    // Each protected folder is made absolute and resolved as far as it exists. It is refused when
    // it equals the cache's canonical path or lies below it; an empty candidate, or one that can't
    // be resolved, is passed over.
    for (const auto& [candidate, what] : protected_folders(settings, places)) {
        if (candidate.empty())
            continue;
        std::error_code ec;
        const fs::path other = fs::weakly_canonical(fs::absolute(candidate, ec), ec);
        if (!ec && !other.empty() && within(other, real))
            return fail(path_text(folder) + ": not cleared: it is or holds " + std::string(what));
    }
    return {};
}

// The names in the open folder, each checked to be a cache file; the first
// entry that is not one refuses the whole folder.
Result<std::vector<std::string>> cache_files(int dir_fd, const fs::path& folder) {
    // fdopendir takes ownership of the descriptor it is given, and closedir closes it. The listing
    // therefore runs on a duplicate, so dir_fd stays open for the unlinkat calls that follow.
    const int list_fd = ::dup(dir_fd);
    DIR* dir = list_fd < 0 ? nullptr : ::fdopendir(list_fd);
    if (dir == nullptr) {
        const int err = errno;
        if (list_fd >= 0)
            ::close(list_fd);
        return fail(file_error(folder, err));
    }
    std::vector<std::string> names;
    // Carries a refusal out of the loop so that closedir still runs before returning.
    Result<std::vector<std::string>> outcome;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // Checked with fstatat relative to the open folder and without following links, so a link
        // or a subfolder refuses the folder even when it has a cache name.
        const bool regular = ::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(info.st_mode);
        if (!regular || !is_cache_file_name(name)) {
            outcome = fail(path_text(folder) + ": not cleared: " + quoted_name(name) +
                           " is not part of the game's shader cache");
            break;
        }
        names.push_back(name);
    }
    ::closedir(dir);
    if (!outcome)
        return outcome;
    return names;
}

// Removes a folder that passed every check, file by file through its open
// descriptor, so nothing outside it is reached even if names change meanwhile.
Result<void> remove_cache(const fs::path& folder, const Settings& settings,
                          const Places& places) {
    // lstat first: a missing folder is success, and a link to a folder is refused before canonical
    // could resolve through it.
    struct stat link {};
    if (::lstat(folder.c_str(), &link) != 0)
        return {}; // nothing there: nothing to clear
    if (!S_ISDIR(link.st_mode))
        return fail(path_text(folder) + ": not cleared: not a folder (a link or a file)");
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec)
        return fail(file_error(folder, ec));
    // Compares the resolved path, so a setting whose parent folders are links that end at a
    // protected folder is still refused.
    TRY(check_not_protected(folder, real, settings, places));

    // O_NOFOLLOW makes the open fail if the last component became a link after the checks; every
    // later step works through this descriptor.
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0)
        return fail(file_error(folder, errno));
    auto names = cache_files(dir_fd, folder);
    Result<void> removed;
    if (!names)
        removed = fail(names.error());
    // A refused listing leaves the vector empty, so nothing is unlinked. A file already gone
    // (ENOENT) is not an error, but any other failure stops the removal and leaves the folder in
    // place.
    for (const auto& name : names.value_or(std::vector<std::string>{})) {
        if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
            removed = fail(file_error(folder / name, errno));
            break;
        }
    }
    ::close(dir_fd);
    if (!removed)
        return removed;
    // rmdir succeeds only on an empty folder, which this one is once every listed cache file is
    // gone; a folder that vanished counts as removed.
    if (::rmdir(folder.c_str()) != 0 && errno != ENOENT)
        return fail(file_error(folder, errno));
    return {};
}

} // namespace

// The length test needs at least one character between prefix and suffix: "vesperun1-" and ".bin"
// take 14, so "vesperun1-a.bin" (15) passes and "vesperun1-.bin" fails.
bool is_cache_file_name(std::string_view name) {
    if (name == ".DS_Store")
        return true;
    return name.size() > 14 && name.starts_with("vesperun1-") && name.ends_with(".bin") &&
           name.find('/') == std::string_view::npos;
}

Json to_json(const ShaderCacheInfo& info) {
    // A turned-off cache gives a JSON null path with zero sums.
    return Json{{"path", info.path ? Json(*info.path) : Json(nullptr)},
                {"bytes", info.bytes},
                {"files", info.files}};
}

DirUsage dir_usage(const fs::path& folder) {
    DirUsage usage;
    // Each call gets a fresh limit of 200000 entries and 3 seconds.
    WalkLimit limit(kUsageEntries, kUsageTime);
    add_usage(folder, 0, limit, usage);
    return usage;
}

std::optional<fs::path> shader_cache_dir(std::string_view extra_env, const fs::path& data) {
    // Only the first PS3_SHADER_CACHE line decides, whatever lines follow it.
    for (const auto& [name, value] : parse_extra_env(extra_env)) {
        if (name != "PS3_SHADER_CACHE")
            continue;
        if (value.empty() || value == "0")
            return std::nullopt;
        return fs::path(value);
    }
    return data / "shader-cache";
}

ShaderCacheInfo shader_cache_info(const std::optional<fs::path>& folder) {
    // No folder gives the default record: no path, zero bytes and zero files.
    if (!folder)
        return {};
    const DirUsage usage = dir_usage(*folder);
    return {path_text(*folder), usage.bytes, usage.files};
}

std::optional<fs::path> game_cache_dir(const Settings& settings, const fs::path& data) {
    const auto folder = shader_cache_dir(settings.extraEnv, data);
    if (!folder)
        return std::nullopt;
    // A relative setting has no folder until a port gives it one.
    auto resolved = game_path(*folder, settings);
    return resolved ? std::optional(std::move(*resolved)) : std::nullopt;
}

ShaderCacheInfo shader_cache_info_now(const Settings& settings, const Places& places) {
    return shader_cache_info(game_cache_dir(settings, places.data));
}

Result<ShaderCacheInfo> shader_cache_clear(AppState& state, const Settings& settings,
                                           const Places& places) {
    {
        // Held through the removal, so a Play can't start the game half way.
        const auto idle = state.game.hold_idle();
        // Refused when the idle hold can't be had or a game process is found. A cache that
        // resolves to no folder is not an error; in that case nothing is removed.
        if (!idle || platform::game_process_running())
            return fail(std::string(kCacheGameRunningText));
        if (const auto folder = game_cache_dir(settings, places.data))
            TRY(remove_cache(*folder, settings, places));
    }
    // Measured after the block, so the hold is released before the walk; a removed folder gives
    // zero sums, since its listing fails.
    return shader_cache_info_now(settings, places);
}
