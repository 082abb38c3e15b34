#pragma once
// Why an update cannot be installed from where the launcher runs.
#include <filesystem>
#include <optional>
#include <string>

/// The blocker word for a launcher whose package is `package` (none: a
/// development run): "dev"; "translocated" (macOS runs a quarantined copy
/// from a read-only place); "dmg" (a package under /Volumes whose folder
/// can't be written); "shared" (an installed folder that holds other
/// programs too, such as /usr/local); "readonly" (a package whose folder, or the folder
/// holding it, can't be written: the update is unpacked beside it and
/// swapped in); none when an update can be installed.
std::optional<std::string> blocker_for(const std::optional<std::filesystem::path>& package);

/// The blocker of the running launcher.
std::optional<std::string> blocker();
