#pragma once
// Giving a second name to a file's bytes without copying them, and telling
// whether a file was touched since it was last looked at.
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

/// How `share_file` made the new name.
enum class Shared {
    Cloned, ///< a copy-on-write clone: its own file, sharing blocks until one is written
    Linked, ///< a hard link: the same file under a second name
};

/// Makes `to` (which must not exist yet) hold the bytes of `from` without
/// copying them: a copy-on-write clone where the file system makes them
/// (clonefile on macOS, FICLONE on Linux), else a hard link. A hard link is
/// the very same file, so callers share only files that nobody writes again.
/// The new name keeps `from`'s modification time either way.
Result<Shared> share_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// What the file system says about a file, enough to tell that it was not
/// written, replaced or touched since: any write or change of its times moves
/// the change time, which no program can set back.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

/// The stamp of a regular file (links not followed); none for anything else.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);
/// The stamp of an open file.
std::optional<FileStamp> file_stamp(int fd);

} // namespace platform
