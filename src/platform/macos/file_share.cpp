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
namespace {

int64_t nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileStamp stamp_of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size), nanoseconds(st.st_mtimespec),
            nanoseconds(st.st_ctimespec)};
}

} // namespace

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
