#pragma once
// Moving a slot between the port and an RPCS3 user. The game files are copied
// as they are; PARAM.SFO and PARAM.PFD are converted between the two forms.
#include "app/result.hpp"
#include "saves/backups.hpp"
#include "saves/slots.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Copies a port slot to an RPCS3 user, keeping what RPCS3's own PARAM.SFO
/// and PARAM.PFD held.
Result<Report> export_to_rpcs3(const Locations& locations, std::string_view slot,
                               std::string_view user, uint64_t now);
/// Copies an RPCS3 user's slot to the port.
Result<Report> import_from_rpcs3(const Locations& locations, std::string_view user,
                                 std::string_view slot, uint64_t now);
/// Fills an empty port slot folder from a slot in either form. `previous` is
/// the protected-file list the port slot had before, used when the source
/// names none.
Result<void> install_port_slot(const std::filesystem::path& source,
                               const std::filesystem::path& destination,
                               const std::optional<std::vector<std::string>>& previous);
