/*
 * Provides the file-tree helpers the save code builds on: recursive listing of regular files with
 * relative names, FNV-1a 64 hashing, copying files and trees together with their modification
 * times, flushing to disk, and replacing a folder as a whole. In `replace_dir` the caller fills a
 * hidden ".NAME.incoming" sibling, which is synced and then published. It is published either by
 * exchanging it with the destination or by two renames through ".NAME.previous". Walks and copies
 * skip symlinks and special files and stop at `kMaxTreeDepth` levels.
 */
#include "saves/tree.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/file_time.hpp"
#include "platform/folder_swap.hpp"
#include "platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Saves nest a few folders deep. The cap keeps a hostile tree from costing a
// recursion as deep as the longest path allows (thousands of levels, more
// than a thread's stack holds on some systems).
constexpr int kMaxTreeDepth = 64;

std::string too_deep(const fs::path& folder) {
    return path_text(folder) + ": folders nested more than " + std::to_string(kMaxTreeDepth) +
           " levels deep";
}

void walk_into(const fs::path& folder, const std::string& prefix, std::vector<WalkedFile>& out,
               int depth) {
    // Past the depth cap, the walk silently lists nothing more, whereas copying and syncing fail.
    // An error opening or advancing the folder also just ends its listing.
    if (depth > kMaxTreeDepth)
        return;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_error;
        // `symlink_status` does not follow links, so a link is neither a directory nor a regular
        // file and is left out.
        const fs::file_status status = it->symlink_status(type_error);
        if (type_error)
            continue;
        const std::string name = prefix + lossy_utf8(it->path().filename().native());
        if (fs::is_directory(status))
            walk_into(it->path(), name + "/", out, depth + 1);
        else if (fs::is_regular_file(status))
            out.push_back({name, it->path()});
    }
}

// Runs `write` on the created or truncated file. Some file systems report a
// failed write only when the file is closed, so that counts as a failure too.
template <class Write> Result<void> write_new_file(const fs::path& path, Write write) {
    // `O_TRUNC` empties an existing file. The 0666 mode is reduced by the process umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(file_error(path, errno));
    Result<void> written = write(fd);
    // A close error is reported only when writing succeeded, so the first error is the one
    // returned.
    if (::close(fd) != 0 && written)
        written = fail(file_error(path, errno));
    return written;
}

// Copies the bytes (creating or truncating the destination) and the
// modification time, handing every piece to `seen` on the way.
template <class Seen>
Result<void> copy_bytes(const fs::path& source, const fs::path& destination, Seen seen) {
    // A FIFO or device swapped in for a save file is refused, never waited on.
    const InputFile in = TRY(open_input(source, Links::Refuse));
    const int in_fd = in.fd();
    return write_new_file(destination, [&](int out_fd) -> Result<void> {
        char buffer[65536];
        for (;;) {
            // A read interrupted by a signal is retried, not treated as an error.
            const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(file_error(source, errno));
            if (n == 0)
                break;
            const std::string_view piece(buffer, static_cast<size_t>(n));
            seen(piece);
            TRY(write_all(out_fd, piece, destination));
        }
        struct stat st {};
        // The time is taken from the open source descriptor and set on the output before it is
        // closed. The access time is left alone (`UTIME_OMIT`), and a failure here is ignored.
        if (::fstat(in_fd, &st) == 0) {
            const timespec times[2] = {{0, UTIME_OMIT}, platform::modified_time(st)};
            ::futimens(out_fd, times);
        }
        return {};
    });
}

Result<void> flush_file(const fs::path& path) {
    // Opened read-only just to `fsync`; `sync_tree_at` flushes folders through it as well.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(file_error(path, errno));
    platform::Fd file(fd);
    if (::fsync(fd) != 0)
        return fail(file_error(path, errno));
    return {};
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

bool present(const fs::path& path) {
    std::error_code ec;
    // A dangling link counts as present. A status that cannot be read counts as absent, because
    // `exists` is false for an unknown status.
    return fs::exists(fs::symlink_status(path, ec));
}

// The error names `named`, so messages show the path the user knows rather than a hidden sibling.
Result<void> rename_to(const fs::path& from, const fs::path& to, const fs::path& named) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        return fail(file_error(named, ec));
    return {};
}

// Publishing through two renames leaves an instant in which the destination
// is missing; it serves where the file system cannot exchange folders.
Result<void> publish_by_renames(const fs::path& incoming, const fs::path& destination,
                                const fs::path& previous) {
    // The steps are: move the old folder aside, move the new one in, sync the parent, then delete
    // the old one.
    const bool had_old = present(destination);
    if (had_old) {
        // Cleared first, because renaming onto an existing non-empty folder fails.
        remove_quietly(previous);
        // If the old folder cannot be moved aside, the destination is left untouched and only the
        // new folder is discarded.
        if (auto moved = rename_to(destination, previous, destination); !moved) {
            remove_quietly(incoming);
            return moved;
        }
    }
    if (auto placed = rename_to(incoming, destination, destination); !placed) {
        if (had_old) {
            std::error_code ec;
            // Puts the old folder back; a failure here is ignored, and the error from placing is
            // returned.
            fs::rename(previous, destination, ec);
        }
        remove_quietly(incoming);
        return placed;
    }
    sync_folder(destination.parent_path());
    if (had_old)
        remove_quietly(previous);
    return {};
}

Result<void> copy_tree_at(const fs::path& source, const fs::path& destination,
                          std::initializer_list<std::string_view> skip, const PlaceFile& place,
                          const std::string& prefix, int depth) {
    // Unlike `walk`, a tree that is too deep fails the whole copy.
    if (depth > kMaxTreeDepth)
        return fail(too_deep(source));
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec)
        return fail(file_error(destination, ec));
    fs::directory_iterator it(source, ec);
    if (ec)
        return fail(file_error(source, ec));
    // Entries that cannot be read are left out.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (std::ranges::find(skip, std::string_view(name.native())) != skip.end())
            continue;
        std::error_code type_error;
        const fs::file_status status = it->symlink_status(type_error);
        if (type_error)
            continue;
        const std::string relative = prefix + lossy_utf8(name.native());
        if (fs::is_directory(status))
            TRY(copy_tree_at(it->path(), destination / name, {}, place, relative + "/", depth + 1));
        else if (fs::is_regular_file(status))
            TRY(place(it->path(), destination / name, relative));
    }
    return {};
}

enum class SyncFiles { Yes, No };

Result<void> sync_tree_at(const fs::path& folder, SyncFiles files, int depth) {
    if (depth > kMaxTreeDepth)
        return fail(too_deep(folder));
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return fail(file_error(folder, ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // Unlike copying, any entry whose status cannot be read fails the sync.
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            return fail(file_error(it->path(), ec));
        if (fs::is_directory(status))
            TRY(sync_tree_at(it->path(), files, depth + 1));
        else if (fs::is_regular_file(status) && files == SyncFiles::Yes)
            TRY(flush_file(it->path()));
    }
    // The folder itself is flushed last, after its contents, so its entries are on disk as well.
    return flush_file(folder);
}

} // namespace

std::vector<WalkedFile> walk(const fs::path& folder) {
    std::vector<WalkedFile> out;
    walk_into(folder, "", out, 0);
    // Sorted by `std::string` comparison, which is byte order. A missing folder gives an empty
    // list.
    std::ranges::sort(out, {}, &WalkedFile::name);
    return out;
}

// The hash carries over between calls: `fnv1a64(b, fnv1a64(a))` equals the hash of a followed by
// b, which is what lets files be hashed piece by piece.
uint64_t fnv1a64(std::string_view bytes, uint64_t hash) {
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Writes digits from the end, zero-padded: 0x1f becomes "000000000000001f".
std::string hash_text(uint64_t hash) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        out[static_cast<size_t>(i)] = kHex[hash & 0xF];
    return out;
}

// Reads in 1 MiB pieces. An open or read error gives nothing rather than a partial hash.
std::optional<uint64_t> hash_file(const fs::path& path) {
    auto file = open_input(path);
    if (!file)
        return std::nullopt;
    uint64_t hash = fnv1a64({});
    for (;;) {
        const auto piece = file->read_up_to(1 << 20);
        if (!piece)
            return std::nullopt;
        if (piece->empty())
            return hash;
        hash = fnv1a64(*piece, hash);
    }
}

std::vector<FileDigest> digest(const fs::path& folder, std::string_view prefix) {
    std::vector<FileDigest> out;
    for (const auto& file : walk(folder))
        out.push_back({std::string(prefix) + "/" + file.name, hash_file(file.path).value_or(0)});
    return out;
}

uint64_t mtime(const fs::path& path) {
    struct stat st {};
    // Whole seconds only. A failed `stat` or a time before 1970 gives 0, which `set_mtime` treats
    // as "leave the time alone".
    if (::stat(path.c_str(), &st) != 0 || st.st_mtime < 0)
        return 0;
    return static_cast<uint64_t>(st.st_mtime);
}

void set_mtime(const fs::path& path, uint64_t seconds) {
    if (seconds == 0)
        return;
    // Only the modification time changes; the access time is omitted. The `utimensat` result is
    // ignored.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

Result<void> copy_file(const fs::path& source, const fs::path& destination) {
    return copy_bytes(source, destination, [](std::string_view) {});
}

Result<CopiedFile> copy_file_hashed(const fs::path& source, const fs::path& destination) {
    // The hash and size are built from the very bytes that were copied, so they describe what was
    // written.
    CopiedFile copied{fnv1a64({}), 0};
    TRY(copy_bytes(source, destination, [&](std::string_view piece) {
        copied.hash = fnv1a64(piece, copied.hash);
        copied.size += piece.size();
    }));
    return copied;
}

Result<void> copy_tree(const fs::path& source, const fs::path& destination,
                       std::initializer_list<std::string_view> skip) {
    // Qualified with `::` so that this file's `copy_file` is called; unqualified, ADL on
    // `fs::path` would also find `std::filesystem::copy_file`.
    const PlaceFile copy = [](const fs::path& from, const fs::path& to, const std::string&) {
        return ::copy_file(from, to);
    };
    return copy_tree_at(source, destination, skip, copy, "", 0);
}

Result<void> copy_tree(const fs::path& source, const fs::path& destination,
                       const PlaceFile& place) {
    return copy_tree_at(source, destination, {}, place, "", 0);
}

Result<void> write_file(const fs::path& path, std::string_view bytes) {
    return write_new_file(path, [&](int fd) { return write_all(fd, bytes, path); });
}

Result<void> sync_file(const fs::path& path) {
    return flush_file(path);
}

Result<void> sync_tree(const fs::path& folder) {
    return sync_tree_at(folder, SyncFiles::Yes, 0);
}

Result<void> sync_folders(const fs::path& folder) {
    return sync_tree_at(folder, SyncFiles::No, 0);
}

Result<void> remove_folder(const fs::path& folder, std::string_view hidden_suffix) {
    // The folder is first renamed to a hidden sibling, so its visible name disappears in one step
    // before the slow delete: "/d/SLOT" with suffix "X" becomes "/d/.SLOTX". A leftover hidden
    // folder from an earlier run is cleared first.
    const fs::path hidden =
        folder.parent_path() / ("." + folder.filename().string() + std::string(hidden_suffix));
    remove_quietly(hidden);
    TRY(rename_to(folder, hidden, folder));
    sync_folder(folder.parent_path());
    std::error_code ec;
    fs::remove_all(hidden, ec);
    if (ec)
        return fail(file_error(hidden, ec));
    return {};
}

Result<void> replace_dir(const fs::path& destination, const Fill& fill, FolderSwap swap) {
    const fs::path parent = destination.parent_path();
    // A bare name such as "SLOT" has no parent and is refused.
    if (parent.empty())
        return fail("no parent folder");
    const fs::path name = destination.filename();
    if (name.empty())
        return fail("no folder name");
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec)
        return fail(file_error(parent, ec));

    const fs::path incoming = parent / ("." + name.string() + ".incoming");
    const fs::path previous = parent / ("." + name.string() + ".previous");
    // A leftover from an interrupted run is cleared before the new staging folder is made.
    remove_quietly(incoming);
    fs::create_directory(incoming, ec);
    if (ec)
        return fail(file_error(incoming, ec));
    // The new folder reaches the disk before it is published, so a power cut
    // cannot leave a published slot with empty files.
    auto filled = fill(incoming);
    // Syncing happens only when filling succeeded. Either failure discards the staging folder and
    // leaves the destination as it was.
    if (filled)
        filled = sync_tree(incoming);
    if (!filled) {
        remove_quietly(incoming);
        return filled;
    }

    // With nothing to exchange with, or when swapping is disabled, the new folder is published by
    // renames.
    if (!present(destination) || swap == FolderSwap::Never)
        return publish_by_renames(incoming, destination, previous);
    int error = 0;
    switch (platform::swap_paths(incoming, destination, error)) {
    case platform::Swap::Done:
        sync_folder(parent);
        // `incoming` now holds the old folder.
        remove_quietly(incoming);
        return {};
    case platform::Swap::Unsupported:
        // A file system that cannot exchange folders falls back to renames; a failed exchange
        // removes the new folder and reports the error.
        return publish_by_renames(incoming, destination, previous);
    case platform::Swap::Failed:
        break;
    }
    remove_quietly(incoming);
    return fail(file_error(destination, error));
}
