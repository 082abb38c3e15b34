// FICLONE (Linux 4.5; Btrfs, XFS, bcachefs and others) where the file system
// has it, a hard link elsewhere.
#include "platform/file_share.hpp"

#include "app/text.hpp"
#include "platform/process.hpp"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A clone of the bytes, with the source's modification time; false when the
// file system cannot clone (nothing is left behind then).
Result<bool> clone(const std::filesystem::path& from, const std::filesystem::path& to) {
    const Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in)
        return fail(file_error(from, errno));
    const Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!out)
        return fail(file_error(to, errno));
    if (::ioctl(out.get(), FICLONE, in.get()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        // Not this file system, not across two of them, or not this kind of file.
        if (error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == EINVAL ||
            error == ENOSYS || error == EPERM)
            return false;
        return fail(file_error(to, error));
    }
    struct stat st {};
    if (::fstat(in.get(), &st) == 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::futimens(out.get(), times);
    }
    return true;
}

} // namespace

Result<Shared> share_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (TRY(clone(from, to)))
        return Shared::Cloned;
    if (::link(from.c_str(), to.c_str()) != 0)
        return fail(file_error(to, errno));
    return Shared::Linked;
}

} // namespace platform
