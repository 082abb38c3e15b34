#include "formats/zipfile.hpp"

#include "app/byte_reader.hpp"
#include "app/clock.hpp"
#include "app/files.hpp"
#include "app/parallel.hpp"
#include "app/text.hpp"
#include "formats/zipfile_layout.hpp"
#include "platform/writeback.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <libdeflate.h>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zipfile {

// A central record that passed every check that needs no decompression.
struct Archive::Record {
    std::string name;
    uint16_t method;
    uint16_t time;
    uint16_t date;
    uint32_t crc;
    uint32_t size;
    uint64_t data_offset; // where the stored bytes begin in the archive
    uint32_t stored_size;
};

struct ExtractBuffer::Inflater {
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor{
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor};
};

namespace {

namespace fs = std::filesystem;
using namespace layout;

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kVersionMadeByUnix = 0x0314;
constexpr uint32_t kRegularFileRwR_R = 0x81A40000;
constexpr uint64_t kLargestComment = 0xFFFF;
constexpr uint64_t kArchiveSlack = 1 << 20;
constexpr int kDeflateLevel = 6;

// --- calendar -----------------------------------------------------------------

struct DosStamp {
    uint16_t time = 0;
    uint16_t date = 0x0021; // 1980-01-01
};

DosStamp dos_from_unix(uint64_t mtime) {
    constexpr uint64_t kDay = 86400;
    const CivilDate civil = civil_from_days(static_cast<int64_t>(mtime / kDay));
    if (civil.year < 1980)
        return {};
    // DOS years end at 2107; later stamps keep their month, day and time.
    const int64_t year = std::min<int64_t>(civil.year, 2107);
    const uint64_t seconds = mtime % kDay;
    const auto hour = static_cast<unsigned>(seconds / 3600);
    const auto minute = static_cast<unsigned>(seconds / 60 % 60);
    const auto second = static_cast<unsigned>(seconds % 60);
    return {static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2),
            static_cast<uint16_t>((year - 1980) * 512 + civil.month * 32 + civil.day)};
}

// --- writing -------------------------------------------------------------------

void put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

uint32_t crc32_of(std::string_view bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// An entry's bytes as they go into the archive.
struct Packed {
    uint16_t method = kMethodStored;
    uint32_t crc = 0;
    std::string deflated; ///< the raw deflate stream; empty when the data is stored
    std::string read;     ///< the data of a stored entry read from its source file
    uint64_t size = 0;    ///< the data's size, uncompressed
};

// What one packing thread keeps between entries: its compressor and the
// buffer it compresses into, grown to the largest entry it has seen.
class Packer {
  public:
    Packer() : m_compressor(libdeflate_alloc_compressor(kDeflateLevel)) {}
    bool ready() const { return m_compressor != nullptr; }

    // Raw deflate when that is strictly shorter than the data, else the data
    // as it is. Only the result is copied out, at its own size.
    Packed pack(std::string_view data) {
        Packed packed;
        packed.crc = crc32_of(data);
        if (data.size() <= 1)
            return packed;
        // One byte less than the data: libdeflate gives 0 when the result would not fit.
        const size_t room = data.size() - 1;
        if (m_room < room) {
            m_buffer = std::make_unique_for_overwrite<char[]>(room);
            m_room = room;
        }
        const size_t n = libdeflate_deflate_compress(m_compressor.get(), data.data(), data.size(),
                                                     m_buffer.get(), room);
        if (n == 0)
            return packed;
        packed.method = kMethodDeflate;
        packed.deflated.resize_and_overwrite(n, [&](char* out, size_t) {
            std::copy_n(m_buffer.get(), n, out);
            return n;
        });
        return packed;
    }

  private:
    Compressor m_compressor;
    std::unique_ptr<char[]> m_buffer;
    size_t m_room = 0;
};

// An entry's stored form, handed to the writer when it is made.
using TakePacked = std::function<Result<void>(size_t index, Packed&& packed)>;

// Packs every entry on all cores, the largest first so that no core is left
// with a big one at the end, and hands each to `take` on the calling thread in
// that same order as soon as it and those before it are made: the archive is
// written while the rest is packed, and the same files always make the same
// bytes. A failure of `take` stops the packing.
Result<void> pack_each(std::span<const Entry> entries, const TakePacked& take) {
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<uint64_t> sizes(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::error_code ec;
        sizes[i] = entries[i].source.empty() ? entries[i].data.size()
                                             : fs::file_size(entries[i].source, ec);
        if (ec)
            sizes[i] = 0; // its read fails with the reason, in turn
    }
    std::ranges::stable_sort(order, std::greater<>(), [&](size_t i) { return sizes[i]; });
    WorkQueue queue(order.size());
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Packed>> ready(order.size()); // by place in `order`
    bool packers_done = false;
    std::optional<std::string> failure; // the first source file that could not be read
    std::atomic<bool> stop{false};

    const auto pack = [&] {
        // A worker short of memory stops and leaves its share to the others.
        try {
            Packer packer;
            if (!packer.ready())
                return;
            std::string read; // source files are read into the same room, file after file
            while (!stop.load(std::memory_order_relaxed)) {
                const auto next = queue.take();
                if (!next)
                    return;
                const Entry& entry = entries[order[*next]];
                if (!entry.source.empty()) {
                    if (auto done = read_file_into(entry.source, entry.source_limit, read); !done) {
                        stop.store(true, std::memory_order_relaxed);
                        std::lock_guard lock(mutex);
                        failure = failure.value_or(done.error());
                        return;
                    }
                }
                const std::string_view data = entry.source.empty() ? entry.data : read;
                Packed packed = entry.compressed ? Packed{kMethodStored, crc32_of(data), {}, {}, 0}
                                                 : packer.pack(data);
                packed.size = data.size();
                // Stored bytes are written from the read itself, which then
                // goes with them.
                if (!entry.source.empty() && packed.method == kMethodStored)
                    packed.read = std::exchange(read, std::string());
                {
                    std::lock_guard lock(mutex);
                    ready[*next] = std::move(packed);
                }
                changed.notify_one();
            }
        } catch (const std::bad_alloc&) {
        }
    };
    const auto pack_all = [&] {
        run_workers(worker_count(entries.size()), pack);
        {
            std::lock_guard lock(mutex);
            packers_done = true;
        }
        changed.notify_one();
    };
    // Hands over each entry in turn once it is packed; an entry that no
    // worker could pack leaves the packers done without it.
    const auto hand_over = [&]() -> Result<void> {
        for (size_t next = 0; next < order.size(); ++next) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready[next] || packers_done || failure; });
            if (failure)
                return fail(*failure);
            if (!ready[next])
                return fail("out of memory");
            Packed packed = std::move(*ready[next]);
            ready[next].reset();
            lock.unlock();
            if (auto taking = take(order[next], std::move(packed)); !taking)
                return taking;
        }
        return {};
    };

    JoiningThread packers;
    try {
        packers = JoiningThread(pack_all);
    } catch (const std::system_error&) {
        pack_all(); // no thread to spare: pack everything first, then hand it over
    }
    Result<void> result = hand_over();
    stop.store(true, std::memory_order_relaxed);
    packers.join();
    return result;
}

struct Header {
    uint16_t method;
    DosStamp stamp;
    uint32_t crc;
    uint32_t stored;
    uint32_t size;
};

// The fields local headers and central records share, from "version needed" on.
void put_common(std::string& out, const Header& h) {
    put16(out, kVersionNeeded);
    put16(out, kFlagUtf8);
    put16(out, h.method);
    put16(out, h.stamp.time);
    put16(out, h.stamp.date);
    put32(out, h.crc);
    put32(out, h.stored);
    put32(out, h.size);
}

void put_central(std::string& out, const Header& h, std::string_view name, uint32_t offset) {
    put32(out, kCentralSignature);
    put16(out, kVersionMadeByUnix);
    put_common(out, h);
    put16(out, static_cast<uint16_t>(name.size()));
    put16(out, 0); // extra field length
    put16(out, 0); // comment length
    put16(out, 0); // disk number
    put16(out, 0); // internal attributes
    put32(out, kRegularFileRwR_R);
    put32(out, offset);
    out += name;
}

void put_end(std::string& out, size_t count, uint64_t directory_size, uint64_t directory_offset) {
    put32(out, kEndSignature);
    put16(out, 0); // this disk
    put16(out, 0); // disk where the central directory starts
    put16(out, static_cast<uint16_t>(count));
    put16(out, static_cast<uint16_t>(count));
    put32(out, static_cast<uint32_t>(directory_size));
    put32(out, static_cast<uint32_t>(directory_offset));
    put16(out, 0); // comment length
}

// --- reading -------------------------------------------------------------------

// Fixed-size fields of a header whose whole length was checked already.
class Fields {
  public:
    explicit Fields(std::span<const uint8_t> bytes) : m_in(bytes) {}
    uint16_t u16() { return m_in.u16le().value_or(0); }
    uint32_t u32() { return m_in.u32le().value_or(0); }
    void skip(size_t n) { m_in.skip(n); }

  private:
    ByteReader m_in;
};

using Record = Archive::Record;

} // namespace

// Exactly `n` bytes at `offset` of the file into `out`; false when the file
// is shorter (it may have shrunk since it was opened) or cannot be read.
bool read_at(int fd, uint64_t offset, uint64_t n, std::string& out) {
    bool whole = true;
    out.resize_and_overwrite(n, [&](char* bytes, size_t) {
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, bytes + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                whole = false;
                break;
            }
            got += static_cast<size_t>(r);
        }
        return n;
    });
    return whole;
}

// Where the directory walk reads the archive: bytes in memory, or a file read
// piece by piece. A view stays valid until the next `at` outside the windows
// a file keeps (its tail and, once known, its central directory).
class Source {
  public:
    explicit Source(std::span<const uint8_t> bytes) : m_memory(bytes), m_size(bytes.size()) {}
    explicit Source(const InputFile& file) : m_fd(file.fd()), m_size(file.size()) {}

    uint64_t size() const { return m_size; }

    std::optional<std::span<const uint8_t>> at(uint64_t offset, uint64_t n) {
        if (offset > m_size || n > m_size - offset)
            return std::nullopt;
        if (m_fd < 0)
            return m_memory.subspan(offset, n);
        for (const Window* window : {&m_tail, &m_directory}) {
            if (offset >= window->start && offset + n <= window->start + window->bytes.size())
                return byte_span(window->bytes).subspan(offset - window->start, n);
        }
        if (!read(offset, n, m_scratch))
            return std::nullopt;
        return byte_span(m_scratch);
    }

    /// Keeps the last `n` bytes at hand (where the end record is looked for).
    bool keep_tail(uint64_t n) {
        n = std::min(n, m_size);
        return keep(m_tail, m_size - n, n);
    }
    /// Keeps the central directory at hand while its records are walked.
    bool keep_directory(uint64_t offset, uint64_t n) { return keep(m_directory, offset, n); }

  private:
    struct Window {
        uint64_t start = 0;
        std::string bytes;
    };

    bool keep(Window& window, uint64_t offset, uint64_t n) {
        if (m_fd < 0)
            return true;
        if (offset > m_size || n > m_size - offset || !read(offset, n, window.bytes))
            return false;
        window.start = offset;
        return true;
    }

    bool read(uint64_t offset, uint64_t n, std::string& out) const {
        return read_at(m_fd, offset, n, out);
    }

    std::span<const uint8_t> m_memory;
    int m_fd = -1;
    uint64_t m_size = 0;
    Window m_tail, m_directory;
    std::string m_scratch;
};

namespace {

std::string not_a_zip(std::string_view label) {
    return std::string(label) + ": not a zip file (or a damaged one)";
}

std::string too_large(std::string_view label) {
    return std::string(label) + ": too large for a save archive";
}

uint64_t archive_limit(const ZipLimits& limits) {
    if (limits.max_total_size > UINT64_MAX - kArchiveSlack)
        return UINT64_MAX;
    return limits.max_total_size + kArchiveSlack;
}

// The end record sits in the last 22 + 65535 bytes (its comment may be up to
// 65535 bytes long); the last signature found wins.
std::optional<size_t> find_end_record(Source& archive) {
    if (archive.size() < kEndRecordSize || !archive.keep_tail(kEndRecordSize + kLargestComment))
        return std::nullopt;
    const size_t last = archive.size() - kEndRecordSize;
    const size_t first = last > kLargestComment ? last - kLargestComment : 0;
    for (size_t pos = last + 1; pos-- > first;) {
        Fields signature(*archive.at(pos, 4));
        if (signature.u32() == kEndSignature)
            return pos;
    }
    return std::nullopt;
}

std::string entry_name(std::span<const uint8_t> bytes) {
    std::string name = lossy_utf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    std::ranges::replace(name, '\\', '/');
    return name;
}

// Where the entry's data begins, from its local header; only the local name
// and extra lengths are taken from there. Nothing when the data would not lie
// inside the archive.
std::optional<uint64_t> local_data(Source& archive, uint32_t offset, uint32_t stored_size) {
    const auto header = archive.at(offset, kLocalHeaderSize);
    if (!header)
        return std::nullopt;
    Fields local(*header);
    if (local.u32() != kLocalSignature)
        return std::nullopt;
    local.skip(22);
    const uint16_t name_size = local.u16();
    const uint16_t extra_size = local.u16();
    const uint64_t data_offset = uint64_t{offset} + kLocalHeaderSize + name_size + extra_size;
    if (data_offset > archive.size() || stored_size > archive.size() - data_offset)
        return std::nullopt;
    return data_offset;
}

// Walks the central directory and checks every record, limit and offset
// before anything is decompressed, so a hostile archive is refused before it
// costs memory.
Result<std::vector<Record>> directory(Source& archive, std::string_view label,
                                      const ZipLimits& limits) {
    const auto end_at = find_end_record(archive);
    if (!end_at)
        return fail(not_a_zip(label));
    Fields end(*archive.at(*end_at, kEndRecordSize));
    end.skip(10); // signature, disk numbers, records on this disk
    const uint16_t count = end.u16();
    end.skip(4); // central directory size: the walk below finds the records itself
    const uint32_t directory_offset = end.u32();
    if (count == 0xFFFF || directory_offset == 0xFFFFFFFF)
        return fail(std::string(label) + ": ZIP64 archives are not supported");
    if (count > limits.max_files)
        return fail(std::string(label) + ": too many files (" + std::to_string(count) + ")");
    if (directory_offset > *end_at || !archive.keep_directory(directory_offset, *end_at - directory_offset))
        return fail(not_a_zip(label));

    std::vector<Record> records;
    uint64_t total = 0;
    size_t next = directory_offset;
    for (uint16_t i = 0; i < count; ++i) {
        const auto head = archive.at(next, kCentralHeaderSize);
        if (!head)
            return fail(not_a_zip(label));
        Fields central(*head);
        if (central.u32() != kCentralSignature)
            return fail(not_a_zip(label));
        central.skip(4); // version made by, version needed
        const uint16_t flags = central.u16();
        const uint16_t method = central.u16();
        const uint16_t time = central.u16();
        const uint16_t date = central.u16();
        const uint32_t crc = central.u32();
        const uint32_t stored_size = central.u32();
        const uint32_t size = central.u32();
        const uint16_t name_size = central.u16();
        const uint16_t extra_size = central.u16();
        const uint16_t comment_size = central.u16();
        central.skip(8); // disk number, internal and external attributes
        const uint32_t local_offset = central.u32();

        const auto name_bytes = archive.at(next + kCentralHeaderSize, name_size);
        if (!name_bytes)
            return fail(not_a_zip(label));
        next += kCentralHeaderSize + name_size + extra_size + comment_size;

        std::string name = entry_name(*name_bytes);
        if (name.ends_with('/'))
            continue;
        if (flags & kFlagEncrypted)
            return fail(name + ": encrypted archives are not supported");
        if (stored_size == 0xFFFFFFFF || size == 0xFFFFFFFF)
            return fail(std::string(label) + ": ZIP64 archives are not supported");
        if (size > limits.max_file_size)
            return fail(name + ": too large for a save file");
        total += size;
        if (total > limits.max_total_size)
            return fail(too_large(label));
        if (method != kMethodStored && method != kMethodDeflate)
            return fail(name + ": compression method " + std::to_string(method) +
                        " is not supported");
        // The local header is read after the name: its read may replace the
        // view the name came from.
        const auto stored = local_data(archive, local_offset, stored_size);
        if (!stored)
            return fail(not_a_zip(label));
        records.push_back({std::move(name), method, time, date, crc, size, *stored, stored_size});
    }
    return records;
}

std::string deflate_error(libdeflate_result result) {
    switch (result) {
    case LIBDEFLATE_BAD_DATA:
        return "invalid deflate data";
    case LIBDEFLATE_SHORT_OUTPUT:
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return "damaged (size or CRC mismatch)";
    default:
        return "inflate failed";
    }
}

// The record's bytes, checked against its size and CRC: a stored record's
// straight from the archive, a deflated one's inflated into `out`. Inflating
// into a buffer of exactly the recorded size caps the output: a stream that
// runs longer stops there and counts as a size mismatch.
Result<std::string_view> extract_into(const Record& record, std::span<const uint8_t> stored,
                                      libdeflate_decompressor* decompressor, std::string& out) {
    const std::string mismatch = record.name + ": damaged (size or CRC mismatch)";
    std::string_view data;
    if (record.method == kMethodStored) {
        if (stored.size() != record.size)
            return fail(mismatch);
        data = {reinterpret_cast<const char*>(stored.data()), stored.size()};
    } else {
        if (decompressor == nullptr)
            return fail("out of memory");
        libdeflate_result result = LIBDEFLATE_SUCCESS;
        // The size comes from the record, not the call's second argument:
        // GCC 12's library passes the new capacity there when the buffer grows.
        const size_t n = record.size;
        out.resize_and_overwrite(n, [&](char* bytes, size_t) {
            result = libdeflate_deflate_decompress(decompressor, stored.data(), stored.size(),
                                                   bytes, n, nullptr);
            return n;
        });
        if (result != LIBDEFLATE_SUCCESS)
            return fail(record.name + ": " + deflate_error(result));
        data = out;
    }
    if (crc32_of(data) != record.crc)
        return fail(mismatch);
    return data;
}


} // namespace

Result<void> write(const fs::path& destination, std::span<const Entry> entries) {
    for (const Entry& entry : entries) {
        if (entry.name.size() > 0xFFFF)
            return fail(entry.name + ": name too long");
    }
    if (entries.size() > 0xFFFF)
        return fail("too many files");

    // Each entry goes out as soon as it is packed, its local header and its
    // stored bytes (the entry's own data when it is stored), the largest
    // first; the central directory, written last, lists them in the caller's
    // order.
    fs::path partial = destination;
    partial.replace_extension("zip.partial");
    const auto make = [&](const AppendPieces& append) -> Result<void> {
        std::vector<Header> headers(entries.size());
        std::vector<uint64_t> offsets(entries.size());
        uint64_t offset = 0;
        TRY(pack_each(entries, [&](size_t i, Packed&& p) -> Result<void> {
            const Entry& entry = entries[i];
            const std::string_view stored = p.method == kMethodDeflate ? std::string_view(p.deflated)
                                            : entry.source.empty()     ? std::string_view(entry.data)
                                                                       : std::string_view(p.read);
            const uint64_t next =
                TRY(place_entry(offset, entry.name.size(), stored.size(), p.size));
            headers[i] = Header{p.method, dos_from_unix(entry.mtime), p.crc,
                                static_cast<uint32_t>(stored.size()),
                                static_cast<uint32_t>(p.size)};
            offsets[i] = offset;
            std::string local;
            local.reserve(kLocalHeaderSize + entry.name.size());
            put32(local, kLocalSignature);
            put_common(local, headers[i]);
            put16(local, static_cast<uint16_t>(entry.name.size()));
            put16(local, 0); // extra field length
            local += entry.name;
            const std::string_view pieces[] = {local, stored};
            TRY(append(pieces));
            offset = next;
            return {};
        }));
        std::string central;
        for (size_t i = 0; i < entries.size(); ++i)
            put_central(central, headers[i], entries[i].name, static_cast<uint32_t>(offsets[i]));
        const uint64_t directory_size = central.size();
        TRY(place_directory(offset, directory_size));
        put_end(central, entries.size(), directory_size, offset);
        const std::string_view tail[] = {central};
        return append(tail);
    };
    // The archive is synced before it takes its name: what is written goes
    // to the disk meanwhile, so the sync has little left to wait for.
    return write_file_atomic_as_made(destination, partial, make, Durability::Flushed,
                                     platform::start_writeback);
}

ExtractBuffer::ExtractBuffer() : m_inflater(std::make_unique<Inflater>()) {}
ExtractBuffer::~ExtractBuffer() = default;

Archive::Archive() = default;
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Result<Archive> Archive::open(std::span<const uint8_t> bytes, std::string_view label,
                              const ZipLimits& limits) {
    if (bytes.size() > archive_limit(limits))
        return fail(too_large(label));
    Source source(bytes);
    Archive archive = TRY(from_directory(source, label, limits));
    archive.m_memory = bytes;
    return archive;
}

// A file is read a record at a time as its files are taken out, never whole:
// what the archive costs in memory is its directory and the file in hand.
Result<Archive> Archive::open(const fs::path& path, const ZipLimits& limits) {
    auto file = std::make_unique<InputFile>(TRY(open_input(path)));
    if (file->size() > archive_limit(limits))
        return fail(too_large(path_text(path)));
    Source source(*file);
    Archive archive = TRY(from_directory(source, path_text(path), limits));
    archive.m_file = std::move(file);
    archive.m_label = path_text(path);
    return archive;
}

Result<Archive> Archive::from_directory(Source& source, std::string_view label,
                                        const ZipLimits& limits) {
    Archive archive;
    archive.m_records = TRY(directory(source, label, limits));
    archive.m_files.reserve(archive.m_records.size());
    for (const Record& record : archive.m_records)
        archive.m_files.push_back(
            {record.name, record.size, unix_from_dos(record.time, record.date)});
    return archive;
}

Result<std::span<const uint8_t>> Archive::stored_bytes(const Record& record,
                                                       std::string& into) const {
    if (!m_file)
        return m_memory.subspan(record.data_offset, record.stored_size);
    if (!read_at(m_file->fd(), record.data_offset, record.stored_size, into))
        return fail(m_label + ": cannot be read whole (did it change while it was read?)");
    return byte_span(into);
}

Result<std::string_view> Archive::extract(size_t index, ExtractBuffer& buffer) const {
    const Record& record = m_records.at(index);
    const auto stored = TRY(stored_bytes(record, buffer.m_stored));
    return extract_into(record, stored, buffer.m_inflater->decompressor.get(), buffer.m_bytes);
}

Result<std::string> Archive::extract_owned(size_t index, ExtractBuffer& buffer) const {
    const Record& record = m_records.at(index);
    std::string stored_copy, out;
    const auto stored = TRY(stored_bytes(record, stored_copy));
    const std::string_view data =
        TRY(extract_into(record, stored, buffer.m_inflater->decompressor.get(), out));
    if (data.data() == out.data())
        return out;
    if (data.data() == stored_copy.data())
        return stored_copy;
    return std::string(data);
}

namespace {

Result<std::vector<Entry>> entries_of(const Archive& archive) {
    ExtractBuffer buffer;
    std::vector<Entry> entries;
    entries.reserve(archive.files().size());
    for (size_t i = 0; i < archive.files().size(); ++i) {
        std::string data = TRY(archive.extract_owned(i, buffer));
        const Archive::File& file = archive.files()[i];
        entries.push_back({file.name, std::move(data), file.mtime});
    }
    return entries;
}

} // namespace

Result<std::vector<Entry>> read(std::span<const uint8_t> bytes, std::string_view label,
                                const ZipLimits& limits) {
    return entries_of(TRY(Archive::open(bytes, label, limits)));
}

Result<std::vector<Entry>> read(const fs::path& path, const ZipLimits& limits) {
    return entries_of(TRY(Archive::open(path, limits)));
}

Result<size_t> verify(const fs::path& path, const ZipLimits& limits) {
    const Archive archive = TRY(Archive::open(path, limits));
    const size_t count = archive.files().size();
    // Each file's outcome, so that the error given is the first in archive
    // order whichever thread found it.
    std::vector<std::optional<std::string>> errors(count);
    WorkQueue queue(count);
    std::atomic<size_t> done{0};
    run_workers(worker_count(count), [&] {
        try {
            ExtractBuffer buffer;
            while (const auto next = queue.take()) {
                if (auto data = archive.extract(*next, buffer); !data)
                    errors[*next] = std::move(data.error());
                ++done;
            }
        } catch (const std::bad_alloc&) {
        }
    });
    for (auto& error : errors) {
        if (error)
            return fail(std::move(*error));
    }
    if (done != count)
        return fail("out of memory");
    return count;
}

uint64_t unix_from_dos(uint16_t time, uint16_t date) {
    const unsigned second = (time & 0x1F) * 2u;
    const unsigned minute = (time >> 5) & 0x3F;
    const unsigned hour = time >> 11;
    const unsigned day = std::max(date & 0x1F, 1);
    const unsigned month = std::clamp((date >> 5) & 0x0F, 1, 12);
    const int64_t year = 1980 + (date >> 9);
    const int64_t days = days_from_civil(year, month, 1) + day - 1;
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return static_cast<uint64_t>(std::max<int64_t>(seconds, 0));
}

} // namespace zipfile
