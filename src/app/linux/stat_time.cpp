/*
 * Reads the nanosecond modification time from Linux's stat field.
 */
#include "app/stat_time.hpp"

timespec modified_time(const struct stat& st) {
    return st.st_mtim;
}
