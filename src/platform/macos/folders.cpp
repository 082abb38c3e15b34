#include "platform/folders.hpp"

namespace platform {

std::filesystem::path data_root() {
    return home_dir() / "Library/Application Support/vesperun1-recomp";
}

std::filesystem::path rpcs3_default_dir() {
    return home_dir() / "Library/Application Support/rpcs3";
}

std::filesystem::path steam_dir() {
    return home_dir() / "Library/Application Support/Steam";
}

std::optional<std::filesystem::path> crash_reports_dir() {
    return home_dir() / "Library/Logs/DiagnosticReports";
}

} // namespace platform
