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

int64_t nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileStamp stamp_of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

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

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stamp_of(st);
}

std::optional<FileStamp> file_stamp(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stamp_of(st);
}

} // namespace platform
