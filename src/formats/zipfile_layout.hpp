#pragma once
// The writer's 32-bit bookkeeping, kept apart from the bytes so that its
// limits can be checked without gigabytes of data. Every offset and size of
// the archive lands in a 32-bit field, and 0xFFFFFFFF in an offset field means
// "look in a ZIP64 record", which this writer never writes.
#include "app/result.hpp"

#include <cstdint>

namespace zipfile::layout {

inline constexpr uint64_t kMax32 = 0xFFFFFFFF;
inline constexpr uint64_t kLocalHeaderSize = 30;
inline constexpr uint64_t kCentralHeaderSize = 46;
inline constexpr uint64_t kEndRecordSize = 22;
/// Room kept after an entry for the headers that follow it.
inline constexpr uint64_t kHeaderRoom = 4096;

/// Checks that an entry of `size` bytes, stored in `stored` bytes under a name
/// of `name_size` bytes, fits at `offset`; gives the offset after it.
inline Result<uint64_t> place_entry(uint64_t offset, uint64_t name_size, uint64_t stored,
                                    uint64_t size) {
    if (size > kMax32 || stored > kMax32 || offset > kMax32)
        return fail("archive too large");
    if (offset != 0 && offset + stored + kHeaderRoom > kMax32)
        return fail("archive too large");
    // The rule above leaves 4096 bytes for headers, but a name alone may take
    // 65535, and the first entry is not held to it at all. Whatever follows
    // this entry (a local header or the central directory) must still start
    // at an offset below the ZIP64 marker, or its offset field would wrap.
    const uint64_t end = offset + kLocalHeaderSize + name_size + stored;
    if (end >= kMax32)
        return fail("archive too large");
    return end;
}

/// Checks that a central directory of `size` bytes can start at `offset`.
inline Result<void> place_directory(uint64_t offset, uint64_t size) {
    if (offset >= kMax32 || size >= kMax32)
        return fail("archive too large");
    return {};
}

} // namespace zipfile::layout
