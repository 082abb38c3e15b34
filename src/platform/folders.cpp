#include "platform/folders.hpp"

#include "app/build_info.hpp"

#include <cstdlib>

namespace platform {

std::filesystem::path home_dir() {
    if (const char* home = std::getenv("HOME"))
        return home;
    if (const char* profile = std::getenv("USERPROFILE"))
        return profile;
    return ".";
}

std::filesystem::path default_install_dir() {
    const std::filesystem::path checkout{std::string(dev_checkout())};
    if (!checkout.empty()) {
        std::error_code ec;
        auto canonical = std::filesystem::canonical(checkout, ec);
        if (!ec && std::filesystem::is_directory(canonical, ec))
            return canonical;
    }
    return data_root() / "install";
}

} // namespace platform
