/*
 * Asks the kernel to start writing a file range to disk, without waiting.
 */
#include "platform/writeback.hpp"

#include <fcntl.h>

namespace platform {

void start_writeback(int fd, long long offset, long long length) {
    (void)::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

} // namespace platform
