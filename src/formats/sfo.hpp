#pragma once
// PARAM.SFO as a map of values, read from either of its two forms (the binary
// container or the port's `KEY=VALUE` text), and the two conversions a save
// goes through when it moves between the port and RPCS3.
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The most bytes of a PARAM.SFO read: real ones hold a few kilobytes.
inline constexpr uint64_t kMaxSfoBytes = 1 << 20;

/// Key → text; integer entries appear in decimal.
using SfoValues = std::map<std::string, std::string>;

/// The values of a binary container, or, when the bytes are not one, of the
/// text form. Never fails: unreadable bytes give what the text reading finds.
SfoValues sfo_values(std::span<const uint8_t> bytes);

/// `sfo_values` of the whole file; nothing when it cannot be read or is
/// larger than kMaxSfoBytes.
std::optional<SfoValues> read_sfo(const std::filesystem::path& path);

/// The binary PARAM.SFO an export writes into RPCS3.
/// `source_bytes`: the port slot's PARAM.SFO (empty when unreadable);
/// `source_pfd`: the port slot's protected-file list;
/// `template_bytes`: the PARAM.SFO the RPCS3 slot had before, which is kept and
/// only updated when it parses;
/// `files`: the new slot's files apart from PARAM.SFO and PARAM.PFD, sorted.
Result<std::string> compose_rpcs3_sfo(std::span<const uint8_t> source_bytes,
                                      const std::optional<std::vector<std::string>>& source_pfd,
                                      std::optional<std::span<const uint8_t>> template_bytes,
                                      const std::vector<std::string>& files,
                                      std::string_view slot_name);

/// The text PARAM.SFO an import writes into the port: TITLE, SUB_TITLE, DETAIL,
/// ATTRIBUTE and LIST_PARAM, one `KEY=VALUE` line each.
std::string port_sfo_text(const SfoValues& values);
