#pragma once
// A file's modification time from stat(), to the nanosecond where the system
// keeps it. Each host names that field of struct stat its own way, so each
// host's source (linux/, macos/) reads it.
#include <sys/stat.h>

#include <ctime>

namespace platform {

timespec modified_time(const struct stat& st);

} // namespace platform
