#pragma once
// The port's PARAM.PFD: a text list naming the save's protected files, one
// relative name per line. (RPCS3's PARAM.PFD is binary and is only copied.)
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The most bytes of a PARAM.PFD read: real ones hold a few kilobytes.
inline constexpr uint64_t kMaxPfdBytes = 1 << 20;

/// The names in file order; nothing when the bytes are not valid UTF-8 or any
/// line is not a safe name shorter than 64 bytes (so RPCS3's binary file fails).
std::optional<std::vector<std::string>> text_pfd(std::span<const uint8_t> bytes);

/// The list as written: each name followed by LF.
std::string pfd_text(const std::vector<std::string>& names);

/// `text_pfd` of the folder's PARAM.PFD; nothing when it cannot be read or is
/// not a list.
std::optional<std::vector<std::string>> previous_port_pfd(const std::filesystem::path& folder);

/// Whether the text may be used as one file-name component.
bool safe_component(std::string_view name);
