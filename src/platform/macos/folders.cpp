/*
 * macOS keeps the program's data, rpcs3's default folder and Steam under ~/Library/Application
 * Support, and crash reports under ~/Library/Logs/DiagnosticReports; no environment variable
 * changes these, and each starts from `home_dir()`.
 */
#include "platform/folders.hpp"

namespace platform {

std::filesystem::path app_data_dir_in(const std::filesystem::path& home) {
    return home / "Library/Application Support";
}

std::filesystem::path rpcs3_dir_in(const std::filesystem::path& home) {
    return app_data_dir_in(home) / "rpcs3";
}

std::filesystem::path data_root() {
    return app_data_dir_in(home_dir()) / "vesperun1-recomp";
}

std::filesystem::path rpcs3_default_dir() {
    return rpcs3_dir_in(home_dir());
}

std::filesystem::path steam_dir() {
    return app_data_dir_in(home_dir()) / "Steam";
}

std::optional<std::filesystem::path> crash_reports_dir() {
    return home_dir() / "Library/Logs/DiagnosticReports";
}

} // namespace platform
