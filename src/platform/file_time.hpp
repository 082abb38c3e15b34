#pragma once
// A file's modification and status change times from stat(), to the
// nanosecond where the system keeps them. Each host names that field of struct stat its own way, so each
// host's source (linux/, macos/) reads it.
#include <sys/stat.h>

#include <ctime>

namespace platform {

timespec modified_time(const struct stat& st);
timespec changed_time(const struct stat& st);

} // namespace platform
