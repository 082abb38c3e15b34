#pragma once
// A file's modification time from stat(), to the nanosecond where the system
// keeps it. The field is st_mtim on Linux and st_mtimespec on macOS.
#include <sys/stat.h>

#include <ctime>

inline timespec modified_time(const struct stat& st) {
#ifdef __APPLE__
    return st.st_mtimespec;
#else
    return st.st_mtim;
#endif
}
