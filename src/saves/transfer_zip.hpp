#pragma once
// Port slots out to a zip file and back in from any zip that holds saves.
#include "app/result.hpp"
#include "saves/backups.hpp"
#include "saves/slots.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The name of the manifest entry an export begins with.
inline constexpr std::string_view kZipManifest = "vesperun1-saves.json";

/// The chosen file name trimmed, with ".zip" added unless it ends in .zip (any
/// case); "no file chosen" when nothing is left.
Result<std::filesystem::path> zip_destination(std::string_view chosen);

/// Writes the named port slots (every port slot when none are named) to a
/// zip; gives how many slots it holds.
Result<size_t> export_zip(const Locations& locations,
                          const std::optional<std::vector<std::string>>& slots,
                          const std::filesystem::path& destination, uint64_t now);
/// Installs every slot the zip holds into the port, after a safety backup.
Result<Report> import_zip(const Locations& locations, const std::filesystem::path& path,
                          uint64_t now);
