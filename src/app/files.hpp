#pragma once
// Reads of outside files, bounded and never blocking, and atomic writes.
#include "app/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

/// Whether the path is a regular file (following links); false on any error.
bool is_file(const std::filesystem::path& path);
/// Whether the path is a folder (following links); false on any error.
bool is_folder(const std::filesystem::path& path);

/// Whether the last component of a path may be a symbolic link.
enum class Links { Follow, Refuse };

/// A regular file open for reading; closed when the value goes.
class InputFile {
  public:
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    int fd() const { return m_fd; }
    /// The size when it was opened; the file may grow or shrink after.
    uint64_t size() const { return m_size; }
    /// The modification time when it was opened, in seconds since the epoch
    /// (0 before it).
    uint64_t modified() const { return m_modified; }
    /// Up to `max_bytes` from the current position: to the end, or the first
    /// `max_bytes` when there are more.
    Result<std::string> read_up_to(uint64_t max_bytes);
    /// The same into `out`, whose room is used again (no new memory when it
    /// is large enough).
    Result<void> read_up_to(uint64_t max_bytes, std::string& out);
    /// The last `max_bytes` of the size at opening (all of it when shorter).
    Result<std::string> read_tail(uint64_t max_bytes);

  private:
    friend Result<InputFile> open_input(const std::filesystem::path& path, Links links);
    InputFile(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_modified = 0;
    std::filesystem::path m_path;
};

/// Opens a file that came from outside for reading. A FIFO, device, socket or
/// folder (or, with Links::Refuse, a symbolic link) is refused with
/// "PATH: not a regular file": the open never waits for a writer, and the
/// check is made on the open descriptor, so nothing can swap the file between
/// check and read.
Result<InputFile> open_input(const std::filesystem::path& path, Links links = Links::Follow);

/// The whole file when it holds at most `max_bytes`; else "PATH: larger than
/// N bytes", found out before anything is read when the size says so.
Result<std::string> read_file(const std::filesystem::path& path, uint64_t max_bytes,
                              Links links = Links::Follow);
/// The same into `out`, whose room is used again: a loop reading many files
/// into one buffer takes no new memory for each.
Result<void> read_file_into(const std::filesystem::path& path, uint64_t max_bytes,
                            std::string& out, Links links = Links::Follow);
/// The first `max_bytes` of the file (all of it when it is shorter).
Result<std::string> read_file_prefix(const std::filesystem::path& path, uint64_t max_bytes);
/// Whether an error of `read_file` says the file is over its limit.
bool is_too_large_error(std::string_view error);

/// An exclusive advisory lock (flock) on a lock file, held while the value
/// lives; it keeps apart the processes that take the same file.
class FileLock {
  public:
    /// Takes the lock, created when missing, waiting up to `wait` while
    /// another holder keeps it; nothing when it still does; an error when
    /// the file can't be opened or locked.
    static Result<std::optional<FileLock>> take(const std::filesystem::path& file,
                                                std::chrono::milliseconds wait);
    FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    explicit FileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

/// Writes all the bytes to the descriptor; a failure names `path`.
Result<void> write_all(int fd, std::string_view bytes, const std::filesystem::path& path);
/// Flushes a folder's entries (names created, renamed or removed in it); errors are ignored.
void sync_folder(const std::filesystem::path& folder);

/// How long a temporary file or folder of ours stays untouched before a
/// later run may take it for the leftover of a write that was cut short.
inline constexpr std::chrono::seconds kLeftoverAge{60};
enum class Leftover { File, Folder };
/// Whether the path is a file (or a folder) itself, never a link, untouched
/// for kLeftoverAge.
bool is_leftover(const std::filesystem::path& path, Leftover kind);

enum class Durability { Plain, Flushed };

/// Writes a new file next to `target`, named `temp` followed by a suffix no
/// other writer uses (this or another process), and renames it over `target`;
/// on any failure the old target stays and the new file is removed. At the
/// process's first write of `temp`, files that earlier writes of it left
/// behind when their process died part way go first (see `is_leftover`). Flushed
/// syncs the data before the rename and the folder after it.
Result<void> write_file_atomic(const std::filesystem::path& target,
                               const std::filesystem::path& temp, std::string_view bytes,
                               Durability durability = Durability::Plain);
/// The same for a file made of pieces that lie apart in memory, written one
/// after another without being copied together first.
Result<void> write_file_atomic(const std::filesystem::path& target,
                               const std::filesystem::path& temp,
                               std::span<const std::string_view> pieces,
                               Durability durability = Durability::Plain);
/// Writes pieces at the end of a file being made; fails with the file's error.
using AppendPieces = std::function<Result<void>(std::span<const std::string_view> pieces)>;
/// The same for a file written while it is made: `make` appends its pieces in
/// order through the function it is given, and its failure is the write's
/// (the new file is removed, the old target stays). `appended`, when given,
/// is called with the file and each range appended (a caller that syncs at
/// the end can start the range's write-back there: platform/writeback.hpp).
using AppendedRange = void (*)(int fd, long long offset, long long length);
Result<void> write_file_atomic_as_made(const std::filesystem::path& target,
                                       const std::filesystem::path& temp,
                                       const std::function<Result<void>(const AppendPieces&)>& make,
                                       Durability durability = Durability::Plain,
                                       AppendedRange appended = nullptr);
