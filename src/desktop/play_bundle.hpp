#pragma once
// The small application bundles that start the launcher with --play: the Play
// shortcut on the Desktop and the Steam shortcut's program. Plain files, so
// any host can write and check them.
#include "app/result.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class ShortcutKind { Play, Steam };

/// The bundle's name in its folder.
inline constexpr std::string_view kPlayBundleName = "Play Vesperun.app";

/// "&", "<" and ">" as XML entities; quotes stay.
std::string xml_escape(std::string_view text);
/// The text in single quotes for /bin/sh.
std::string sh_quote(std::string_view text);

/// The launcher's identifier followed by the kind's suffix.
std::string shortcut_id(std::string_view launcher_id, ShortcutKind kind);
/// The bundle's Info.plist.
std::string info_plist(std::string_view launcher_id, ShortcutKind kind, bool has_icon);
/// The bundle's program: a script that opens the launcher.
std::string run_script(std::string_view launcher_id, ShortcutKind kind);

/// The launcher bundle's icon file: Contents/Resources/icon.icns, else the first .icns there.
std::optional<std::filesystem::path> bundle_icns(const std::filesystem::path& launcher_bundle);
/// Whether the bundle at that path was written by us for this kind.
bool is_ours(const std::filesystem::path& bundle, std::string_view launcher_id, ShortcutKind kind);
/// Writes the bundle into `folder`, replacing an earlier one of ours and
/// refusing to touch anything else of that name; gives the bundle's path.
Result<std::filesystem::path> write_kind(const std::filesystem::path& folder,
                                         std::string_view launcher_id,
                                         const std::optional<std::filesystem::path>& icon,
                                         ShortcutKind kind);

/// Whether an argument after the program's own is exactly --play.
bool requested(std::span<const std::string> args);
