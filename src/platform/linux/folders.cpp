// Linux follows the XDG base directories; an empty variable counts as unset.
#include "platform/folders.hpp"

#include <cstdlib>

namespace platform {
namespace {

std::optional<std::filesystem::path> xdg(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

std::filesystem::path app_data_dir_in(const std::filesystem::path& home) {
    return home / ".local/share";
}

std::filesystem::path rpcs3_dir_in(const std::filesystem::path& home) {
    return home / ".config/rpcs3";
}

std::filesystem::path data_root() {
    if (auto base = xdg("XDG_DATA_HOME"))
        return *base / "vesperun1-recomp";
    return app_data_dir_in(home_dir()) / "vesperun1-recomp";
}

std::filesystem::path rpcs3_default_dir() {
    if (auto base = xdg("XDG_CONFIG_HOME"))
        return *base / "rpcs3";
    return rpcs3_dir_in(home_dir());
}

// Steam's installer links ~/.steam/steam to its folder; older installs keep
// only that one.
std::filesystem::path steam_dir() {
    const auto base = xdg("XDG_DATA_HOME");
    const std::filesystem::path usual = (base ? *base : app_data_dir_in(home_dir())) / "Steam";
    const std::filesystem::path legacy = home_dir() / ".steam/steam";
    std::error_code ec;
    if (!std::filesystem::is_directory(usual, ec) && std::filesystem::is_directory(legacy, ec))
        return legacy;
    return usual;
}

std::optional<std::filesystem::path> crash_reports_dir() {
    return std::nullopt;
}

} // namespace platform
