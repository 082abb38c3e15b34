#pragma once
// The binary PSF container behind PARAM.SFO: a keyed table of texts and
// integers, as the console and RPCS3 write it.
#include "app/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Format codes of PSF values (other codes are kept as read).
inline constexpr uint16_t kPsfRawText = 0x0004;
inline constexpr uint16_t kPsfText = 0x0204;
inline constexpr uint16_t kPsfInt = 0x0404;

/// One entry of a PSF table.
struct PsfEntry {
    std::string key;  ///< UTF-8 text, compared byte-wise
    std::string data; ///< the value bytes, without the slot's padding
    uint32_t max = 0; ///< reserved size of the value's slot in the file
    uint16_t fmt = 0;

    /// An integer entry: 4 little-endian bytes, fmt 0x0404, max 4.
    static PsfEntry integer(std::string key, uint32_t value);
    /// Replaces data with `text` plus a NUL, cut so it fits max without splitting a
    /// UTF-8 character; fmt and max stay.
    void set_str(std::string_view text);
    /// An integer entry as decimal; anything else as lossy UTF-8 without trailing NULs.
    std::string as_string() const;

    bool operator==(const PsfEntry&) const = default;
};

/// The entries in index order, or nothing when the bytes are not a well-formed
/// container. Only the first 512 entries are read; a reserved size reaching
/// past the end of the buffer is cut to the buffer.
std::optional<std::vector<PsfEntry>> psf_parse(std::span<const uint8_t> bytes);

/// The container holding the entries sorted by key (stable), each value padded
/// to its max. Fails only when the key table outgrows its 16-bit offsets.
Result<std::string> psf_write(std::vector<PsfEntry> entries);

/// The files a container marks as protected (`*NAME` integer entries whose first
/// byte is 1), in entry order; nothing when no key begins with `*`.
std::optional<std::vector<std::string>> starred_files(const std::vector<PsfEntry>& entries);
