/*
 * Both functions fill Places positionally in the order home, desktop, data, RPCS3 and Steam, so
 * that order must match the struct's members.
 */
#include "settings/places.hpp"

#include "platform/folders.hpp"

Places host_places() {
    return {platform::home_dir(), platform::desktop_dir(), platform::data_root(),
            platform::rpcs3_default_dir(), platform::steam_dir()};
}

Places places_in(const std::filesystem::path& home) {
    const std::filesystem::path data = platform::app_data_dir_in(home);
    return {home, home / "Desktop", data / "vesperun1-recomp", platform::rpcs3_dir_in(home),
            data / "Steam"};
}
