#pragma once
// Handing written bytes to the disk early, so that a later sync of a large
// file has little left to wait for.

namespace platform {

/// Starts writing the file's dirty pages in [offset, offset + length) to the
/// disk without waiting for them (Linux: sync_file_range). It promises
/// nothing: only fsync makes the bytes durable. Where the system has no such
/// call (macOS) it does nothing.
void start_writeback(int fd, long long offset, long long length);

} // namespace platform
