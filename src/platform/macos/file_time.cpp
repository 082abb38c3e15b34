/*
 * Takes the modification and status-change times from macOS's stat fields, with nanoseconds.
 */
#include "platform/file_time.hpp"

namespace platform {

timespec modified_time(const struct stat& st) {
    return st.st_mtimespec;
}

timespec changed_time(const struct stat& st) {
    return st.st_ctimespec;
}

} // namespace platform
