#pragma once
// A small zip module for save exports, save imports and report archives.
// The writer produces one narrow subset (deflate or stored, UTF-8 names, no
// extras, no ZIP64); the reader accepts ordinary archives within limits so
// that a file from outside cannot exhaust memory.
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zipfile {

/// One file of an archive.
struct Entry {
    std::string name;   ///< path inside the archive, components separated by '/'
    std::string data;   ///< the file's bytes, uncompressed
    uint64_t mtime = 0; ///< seconds since the Unix epoch (UTC)

    bool operator==(const Entry&) const = default;
};

/// Bounds applied when reading.
struct ZipLimits {
    uint32_t max_files = 0;      ///< central-directory records
    uint64_t max_file_size = 0;  ///< uncompressed bytes of one file
    uint64_t max_total_size = 0; ///< uncompressed bytes of all files
};

/// The limits a save import reads with.
inline constexpr ZipLimits kSaveArchiveLimits{4096, 64ull << 20, 256ull << 20};

/// Writes the entries, in order, to `destination` through a flushed
/// `.zip.partial` sibling and a rename, so the destination is never half written.
Result<void> write(const std::filesystem::path& destination, std::span<const Entry> entries);

/// The archive's files in central-directory order; directory records are skipped.
Result<std::vector<Entry>> read(const std::filesystem::path& path, const ZipLimits& limits);

/// The same for an archive already in memory; `label` stands for the path in
/// error texts.
Result<std::vector<Entry>> read(std::span<const uint8_t> archive, std::string_view label,
                                const ZipLimits& limits);

/// Seconds since the Unix epoch of a DOS time and date, read as UTC.
uint64_t unix_from_dos(uint16_t time, uint16_t date);

} // namespace zipfile
