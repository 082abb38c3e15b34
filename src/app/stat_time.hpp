#pragma once
// A file's modification time from stat(), to the nanosecond where the system
// keeps it. The field is st_mtim on Linux and st_mtimespec on macOS: each
// host's source (app/linux, app/macos) names its own.
#include <sys/stat.h>

#include <ctime>

timespec modified_time(const struct stat& st);
