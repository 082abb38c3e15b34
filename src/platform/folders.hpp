#pragma once
// The launcher's well-known folders on this host.
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

/// HOME, else USERPROFILE, else ".".
std::filesystem::path home_dir();
/// The user's desktop folder.
std::filesystem::path desktop_dir();
/// The desktop folder an XDG user-dirs.dirs text names: its last
/// XDG_DESKTOP_DIR="…" line whose value is "$HOME/…", "$HOME" or an absolute
/// path (with \\, \", \$ and \` escapes), the only forms the format allows.
/// None when no line qualifies. Nothing in the value is evaluated.
std::optional<std::filesystem::path> desktop_in_user_dirs(std::string_view text,
                                                          const std::filesystem::path& home);
/// Where applications keep their data under `home` when nothing moves it:
/// home/Library/Application Support on macOS, home/.local/share on Linux.
std::filesystem::path app_data_dir_in(const std::filesystem::path& home);
/// RPCS3's configuration folder under `home` when nothing moves it.
std::filesystem::path rpcs3_dir_in(const std::filesystem::path& home);
/// Where the launcher keeps its own files.
std::filesystem::path data_root();
/// The development checkout in canonical form when it exists here, else data root + "install".
std::filesystem::path default_install_dir();
/// RPCS3's configuration folder.
std::filesystem::path rpcs3_default_dir();
/// The Steam client's folder.
std::filesystem::path steam_dir();
/// Where the system keeps crash reports, when it has such a folder.
std::optional<std::filesystem::path> crash_reports_dir();

} // namespace platform
