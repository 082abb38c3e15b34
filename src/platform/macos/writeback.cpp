#include "platform/writeback.hpp"

namespace platform {

// macOS has no call that starts a range's write-back without waiting for it;
// fsync (and F_FULLFSYNC) wait. The final sync does all the work there.
void start_writeback(int fd, long long offset, long long length) {
    (void)fd;
    (void)offset;
    (void)length;
}

} // namespace platform
