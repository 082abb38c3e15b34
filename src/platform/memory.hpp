#pragma once
// Giving memory the program no longer uses back to the system.

namespace platform {

/// Returns freed memory that the allocator still keeps (after a large job,
/// such as packing a report) to the system.
void release_free_memory();

} // namespace platform
