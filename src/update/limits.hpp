#pragma once
// How much an update may take: the archive it downloads and what it unpacks
// to are bounded by fixed caps and by the free space of the disk the launcher
// lives on, so a hostile or broken release can never fill that disk.
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace update_limits {

/// The largest archive the launcher downloads (a release is tens of MB).
inline constexpr uint64_t kMaxArchiveBytes = 512ull * 1024 * 1024;
/// The most an archive may hold unpacked, and the most entries.
inline constexpr uint64_t kMaxUnpackedBytes = 2ull * 1024 * 1024 * 1024;
inline constexpr uint64_t kMaxEntries = 200000;
/// Space left free on the disk after the update has written all it writes.
inline constexpr uint64_t kSpareBytes = 256ull * 1024 * 1024;
/// A download slower than this for a minute is given up, and any after this long.
inline constexpr long kMinBytesPerSecond = 1024;
inline constexpr long kMaxDownloadSeconds = 45 * 60;

/// What may still be written in `folder`: its disk's free space less the
/// spare; 0 when that cannot be read.
uint64_t writable_bytes(const std::filesystem::path& folder);

/// Whole megabytes, rounded up: "13 MB".
std::string megabytes(uint64_t bytes);

} // namespace update_limits
