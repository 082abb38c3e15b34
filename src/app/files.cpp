#include "app/files.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kTooLarge = ": larger than ";

std::string too_large(const std::filesystem::path& path, uint64_t max_bytes) {
    return path_text(path) + std::string(kTooLarge) + std::to_string(max_bytes) + " bytes";
}

// A name beside `temp` that no other writer picks: this process's id and a
// number no other thread of it takes.
std::filesystem::path unique_temp(const std::filesystem::path& temp) {
    static std::atomic<uint64_t> counter{0};
    return temp.native() + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Creates a fresh temporary file; a leftover of the same name is never reused.
int create_temp(const std::filesystem::path& temp, std::filesystem::path& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = unique_temp(temp);
        const int fd =
            ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The writer's process id in a temporary name's "PID-N" ending.
std::optional<pid_t> temp_writer(std::string_view ending) {
    const size_t dash = ending.find('-');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 18 &&
               std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !digits(ending.substr(0, dash)) ||
        !digits(ending.substr(dash + 1)))
        return std::nullopt;
    const long long pid = std::stoll(std::string(ending.substr(0, dash)));
    if (pid <= 0 || pid > INT32_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Whether no process of that id runs: its write can never finish.
bool writer_gone(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether this process has not yet looked for leftovers of `temp`: it does
// once, at its first write there, not on every save.
bool first_write_of(const std::filesystem::path& temp) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    std::lock_guard lock(mutex);
    return swept.insert(temp.native()).second;
}

// Removes the temporary files earlier writes to the same target left when
// they were cut short: `temp` + "-PID-N" whose writer is gone.
void sweep_temps(const std::filesystem::path& temp) {
    const std::filesystem::path folder = temp.has_parent_path() ? temp.parent_path() : ".";
    const std::string prefix = temp.filename().string() + "-";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        const auto writer = temp_writer(std::string_view(name).substr(prefix.size()));
        if (writer && writer_gone(*writer) && is_leftover(it->path(), Leftover::File))
            ::unlink(it->path().c_str());
    }
}

// Writes the pieces in order, many per call: small pieces (headers) cost no
// call of their own.
Result<void> write_pieces(int fd, std::span<const std::string_view> pieces,
                          const std::filesystem::path& path) {
    constexpr size_t kBatch = 256;
    iovec batch[kBatch];
    size_t next = 0;
    size_t skip = 0; // bytes of pieces[next] already written
    while (next < pieces.size()) {
        size_t count = 0;
        for (size_t i = next; i < pieces.size() && count < kBatch; ++i) {
            const std::string_view piece = i == next ? pieces[i].substr(skip) : pieces[i];
            if (!piece.empty())
                batch[count++] = {const_cast<char*>(piece.data()), piece.size()};
        }
        if (count == 0)
            break;
        ssize_t n = ::writev(fd, batch, static_cast<int>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(file_error(path, errno));
        // Move past what was written, which may end inside a piece.
        auto left = static_cast<size_t>(n);
        while (next < pieces.size() && left >= pieces[next].size() - skip) {
            left -= pieces[next].size() - skip;
            skip = 0;
            ++next;
        }
        skip += left;
    }
    return {};
}

} // namespace

bool is_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_modified(other.m_modified),
      m_path(std::move(other.m_path)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_modified = other.m_modified;
        m_path = std::move(other.m_path);
    }
    return *this;
}

InputFile::~InputFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<std::string> InputFile::read_up_to(uint64_t max_bytes) {
    std::string out;
    TRY(read_up_to(max_bytes, out));
    return out;
}

Result<void> InputFile::read_up_to(uint64_t max_bytes, std::string& out) {
    out.clear();
    // Read straight into the result, sized from the size at opening plus one
    // byte, so a file of unchanged size takes one read and a short second one
    // that finds its end. The size is only a hint: a file that grew since
    // makes the buffer grow, up to `max_bytes`.
    size_t room = static_cast<size_t>(std::min<uint64_t>(m_size + 1, max_bytes));
    size_t got = 0;
    int error = 0;
    while (got < max_bytes) {
        if (got == room)
            room = static_cast<size_t>(
                std::min<uint64_t>(std::max<uint64_t>(2 * room, 65536), max_bytes));
        bool end = false;
        out.resize_and_overwrite(room, [&](char* data, size_t) {
            while (got < room) {
                const ssize_t n = ::read(m_fd, data + got, room - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    error = errno;
                    break;
                }
                if (n == 0) {
                    end = true;
                    break;
                }
                got += static_cast<size_t>(n);
            }
            return got;
        });
        if (error != 0)
            return fail(file_error(m_path, error));
        if (end)
            break;
    }
    return {};
}

Result<std::string> InputFile::read_tail(uint64_t max_bytes) {
    const uint64_t offset = m_size > max_bytes ? m_size - max_bytes : 0;
    std::string out;
    size_t got = 0;
    int error = 0;
    const auto size = static_cast<size_t>(m_size - offset);
    // The size is passed in rather than taken from the call's second
    // argument: GCC 12's library passes the new capacity there when it grows.
    out.resize_and_overwrite(size, [&](char* data, size_t) {
        while (got < size) {
            const ssize_t n =
                ::pread(m_fd, data + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        return got;
    });
    if (error != 0)
        return fail(file_error(m_path, error));
    return out;
}

Result<InputFile> open_input(const std::filesystem::path& path, Links links) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // A link refused, or a socket (which can't be opened at all).
        if ((errno == ELOOP && links == Links::Refuse) || errno == ENXIO)
            return fail(path_text(path) + ": not a regular file");
        return fail(file_error(path, errno));
    }
    InputFile file(fd, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(file_error(path, errno));
    if (!S_ISREG(st.st_mode))
        return fail(path_text(path) + ": not a regular file");
    // Reads of a regular file never wait anyway; clear the flag so that none
    // reports EAGAIN on the odd file system that honours it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.m_size = static_cast<uint64_t>(st.st_size);
    file.m_modified = st.st_mtime < 0 ? 0 : static_cast<uint64_t>(st.st_mtime);
    return file;
}

Result<std::string> read_file(const std::filesystem::path& path, uint64_t max_bytes, Links links) {
    std::string bytes;
    TRY(read_file_into(path, max_bytes, bytes, links));
    return bytes;
}

Result<void> read_file_into(const std::filesystem::path& path, uint64_t max_bytes,
                            std::string& out, Links links) {
    InputFile file = TRY(open_input(path, links));
    if (file.size() > max_bytes)
        return fail(too_large(path, max_bytes));
    // One byte past the limit tells a file that grew since it was opened.
    TRY(file.read_up_to(max_bytes + 1, out));
    if (out.size() > max_bytes)
        return fail(too_large(path, max_bytes));
    return {};
}

Result<std::string> read_file_prefix(const std::filesystem::path& path, uint64_t max_bytes) {
    InputFile file = TRY(open_input(path));
    return file.read_up_to(max_bytes);
}

bool is_too_large_error(std::string_view error) {
    return error.find(kTooLarge) != std::string_view::npos && error.ends_with(" bytes");
}

Result<std::optional<FileLock>> FileLock::take(const std::filesystem::path& file,
                                               std::chrono::milliseconds wait) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(file_error(file, errno));
    FileLock lock(fd);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return std::optional<FileLock>(std::move(lock));
        if (errno != EWOULDBLOCK && errno != EINTR)
            return fail(file_error(file, errno));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FileLock::~FileLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<void> write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(file_error(path, errno));
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

void sync_folder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool is_leftover(const std::filesystem::path& path, Leftover kind) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    const bool right_kind = kind == Leftover::File ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
    const time_t now = ::time(nullptr);
    return right_kind && now - st.st_mtime >= kLeftoverAge.count();
}

Result<void> write_file_atomic(const std::filesystem::path& target,
                               const std::filesystem::path& temp, std::string_view bytes,
                               Durability durability) {
    return write_file_atomic(target, temp, std::span(&bytes, 1), durability);
}

Result<void> write_file_atomic(const std::filesystem::path& target,
                               const std::filesystem::path& temp,
                               std::span<const std::string_view> pieces, Durability durability) {
    return write_file_atomic_as_made(
        target, temp, [pieces](const AppendPieces& append) { return append(pieces); },
        durability);
}

Result<void> write_file_atomic_as_made(const std::filesystem::path& target,
                                       const std::filesystem::path& temp,
                                       const std::function<Result<void>(const AppendPieces&)>& make,
                                       Durability durability, AppendedRange appended) {
    if (first_write_of(temp))
        sweep_temps(temp);
    std::filesystem::path created;
    const int fd = create_temp(temp, created);
    // Errors name the temporary file as its writer knows it, without the suffix.
    if (fd < 0)
        return fail(file_error(temp, errno));
    long long end = 0;
    const AppendPieces append = [&](std::span<const std::string_view> pieces) -> Result<void> {
        TRY(write_pieces(fd, pieces, temp));
        long long length = 0;
        for (const std::string_view piece : pieces)
            length += static_cast<long long>(piece.size());
        if (appended != nullptr)
            appended(fd, end, length);
        end += length;
        return {};
    };
    auto written = make(append);
    if (written && durability == Durability::Flushed && ::fsync(fd) != 0)
        written = fail(file_error(temp, errno));
    if (::close(fd) != 0 && written)
        written = fail(file_error(temp, errno));
    if (!written) {
        ::unlink(created.c_str());
        return written;
    }
    if (::rename(created.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(created.c_str());
        return fail(file_error(target, err));
    }
    if (durability == Durability::Flushed)
        sync_folder(target.parent_path());
    return {};
}
