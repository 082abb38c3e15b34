// clonefile (macOS 10.12; APFS) where the volume has it, a hard link elsewhere
// (HFS+, network and FAT volumes).
#include "platform/file_share.hpp"

#include "app/text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/clonefile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Result<Shared> share_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::clonefile(from.c_str(), to.c_str(), CLONE_NOFOLLOW) == 0) {
        // The clone is a file of its own; it keeps the source's time as a copy would.
        struct stat st {};
        if (::lstat(from.c_str(), &st) == 0) {
            const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtimespec};
            ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        return Shared::Cloned;
    }
    const int error = errno;
    if (error != ENOTSUP && error != EXDEV && error != EINVAL)
        return fail(file_error(to, error));
    if (::link(from.c_str(), to.c_str()) != 0)
        return fail(file_error(to, errno));
    return Shared::Linked;
}

} // namespace platform
