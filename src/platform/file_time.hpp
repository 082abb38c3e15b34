#pragma once
// A file's modification time from stat(), to the nanosecond where the system
// keeps it. The field is st_mtim on Linux and st_mtimespec on macOS: each
// host's source names its own.
#include <sys/stat.h>

#include <ctime>

namespace platform {

timespec modified_time(const struct stat& st);

} // namespace platform
