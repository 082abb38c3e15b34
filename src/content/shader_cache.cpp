#include "content/shader_cache.hpp"

#include "app/text.hpp"
#include "platform/folders.hpp"
#include "platform/processes.hpp"
#include "settings/extra_env.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

Json to_json(const ShaderCacheInfo& info) {
    return Json{{"path", info.path ? Json(*info.path) : Json(nullptr)},
                {"bytes", info.bytes},
                {"files", info.files}};
}

DirUsage dir_usage(const fs::path& folder) {
    DirUsage usage;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const DirUsage inner = dir_usage(it->path());
            usage.bytes += inner.bytes;
            usage.files += inner.files;
            continue;
        }
        // Links, devices and sockets count by their own size, not their target's.
        usage.bytes += static_cast<uint64_t>(info.st_size);
        usage.files += 1;
    }
    return usage;
}

std::optional<fs::path> shader_cache_dir(std::string_view extra_env) {
    for (const auto& [name, value] : parse_extra_env(extra_env)) {
        if (name != "PS3_SHADER_CACHE")
            continue;
        if (value.empty() || value == "0")
            return std::nullopt;
        return fs::path(value);
    }
    return platform::data_root() / "shader-cache";
}

ShaderCacheInfo shader_cache_info(const std::optional<fs::path>& folder) {
    if (!folder)
        return {};
    const DirUsage usage = dir_usage(*folder);
    return {path_text(*folder), usage.bytes, usage.files};
}

std::optional<fs::path> game_cache_dir(const Settings& settings) {
    auto folder = shader_cache_dir(settings.extraEnv);
    if (!folder || folder->is_absolute())
        return folder;
    // The game runs in the port folder, so a relative setting points below it,
    // never below wherever the launcher happens to run.
    const auto install = resolve_install(settings.installDir);
    if (!install)
        return std::nullopt;
    return fs::path(install->portDir) / *folder;
}

ShaderCacheInfo shader_cache_info_now() {
    return shader_cache_info(game_cache_dir(load_settings_file()));
}

Result<ShaderCacheInfo> shader_cache_clear(AppState& state) {
    {
        // Held through the removal, so a Play can't start the game half way.
        auto game = state.game_pid.lock();
        if (game->has_value() || platform::game_process_running())
            return fail(std::string(kCacheGameRunningText));
        const auto folder = game_cache_dir(load_settings_file());
        std::error_code ec;
        const auto status = folder ? fs::status(*folder, ec) : fs::file_status();
        if (folder && !ec && fs::exists(status)) {
            fs::remove_all(*folder, ec);
            if (ec)
                return fail(file_error(*folder, ec));
        }
    }
    return shader_cache_info_now();
}
