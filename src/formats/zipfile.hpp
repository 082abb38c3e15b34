#pragma once
// A small zip module for save exports, save imports and report archives.
// The writer produces one narrow subset (deflate or stored, UTF-8 names, no
// extras, no ZIP64); the reader accepts ordinary archives within limits so
// that a file from outside cannot exhaust memory.
#include "app/result.hpp"

class InputFile;

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zipfile {

/// One file of an archive.
struct Entry {
    std::string name;   ///< path inside the archive, components separated by '/'
    std::string data{}; ///< the file's bytes, uncompressed
    uint64_t mtime = 0; ///< seconds since the Unix epoch (UTC)
    /// Data that is compressed already (a PNG) is stored as it is: deflating
    /// it again costs time and saves nothing.
    bool compressed = false;
    /// When set, `data` is left empty and the file's bytes are read from here
    /// (at most `source_limit` of them) by the thread that packs it, so files
    /// are read while others are packed and each is held only until it is
    /// written. A file that cannot be read fails the write with its text.
    std::filesystem::path source{};
    uint64_t source_limit = 0;

    bool operator==(const Entry&) const = default;
};

/// Bounds applied when reading.
struct ZipLimits {
    uint32_t max_files = 0;      ///< central-directory records
    uint64_t max_file_size = 0;  ///< uncompressed bytes of one file
    uint64_t max_total_size = 0; ///< uncompressed bytes of all files
};

/// The limits a save import reads with.
inline constexpr ZipLimits kSaveArchiveLimits{4096, 64ull << 20, 256ull << 20};

/// Writes the entries, in order, to `destination` through a flushed
/// `.zip.partial` sibling and a rename, so the destination is never half written.
Result<void> write(const std::filesystem::path& destination, std::span<const Entry> entries);

/// The archive's files in central-directory order; directory records are
/// skipped. Holds every file at once: readers that take one file at a time
/// use Archive.
Result<std::vector<Entry>> read(const std::filesystem::path& path, const ZipLimits& limits);

/// The same for an archive already in memory; `label` stands for the path in
/// error texts.
Result<std::vector<Entry>> read(std::span<const uint8_t> archive, std::string_view label,
                                const ZipLimits& limits);

/// Where one thread's files are taken out of an archive: the buffer they are
/// inflated into, reused from file to file, and the inflater.
class ExtractBuffer {
  public:
    ExtractBuffer();
    ~ExtractBuffer();
    ExtractBuffer(const ExtractBuffer&) = delete;
    ExtractBuffer& operator=(const ExtractBuffer&) = delete;

  private:
    friend class Archive;
    std::string m_bytes;
    std::string m_stored; ///< a file's stored bytes, read from an archive on disk
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
};

/// An archive whose central directory was read and checked against the
/// limits, every offset and size included; its files are taken out one at a
/// time, each checked against its size and CRC, without holding them all.
class Archive {
  public:
    /// One file: its name, uncompressed size and time.
    struct File {
        std::string name;
        uint64_t size = 0;
        uint64_t mtime = 0;
    };

    static Result<Archive> open(const std::filesystem::path& path, const ZipLimits& limits);
    /// The same for an archive already in memory, which must outlive the
    /// value; `label` stands for the path in error texts.
    static Result<Archive> open(std::span<const uint8_t> archive, std::string_view label,
                                const ZipLimits& limits);

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    /// The files in central-directory order; directory records are left out.
    const std::vector<File>& files() const { return m_files; }
    /// The bytes of files()[index], checked. They stay valid until `buffer`
    /// is used again (or, for a file stored uncompressed, as long as the archive).
    Result<std::string_view> extract(size_t index, ExtractBuffer& buffer) const;
    /// The same into a string of its own; `buffer` lends only its inflater.
    Result<std::string> extract_owned(size_t index, ExtractBuffer& buffer) const;

    struct Record; ///< a checked central record; defined where it is read

  private:
    Archive();
    static Result<Archive> from_directory(class Source& source, std::string_view label,
                                          const ZipLimits& limits);
    Result<std::span<const uint8_t>> stored_bytes(const Record& record, std::string& into) const;

    std::span<const uint8_t> m_memory;  ///< the archive, when it was given in memory
    std::unique_ptr<InputFile> m_file;  ///< the archive, when it is read from a file
    std::string m_label;
    std::vector<Record> m_records;
    std::vector<File> m_files;
};

/// Checks every file of the archive against its size and CRC on all cores,
/// each with one buffer it reuses; gives the number of files. The error is
/// the one `read` gives for the same archive.
Result<size_t> verify(const std::filesystem::path& path, const ZipLimits& limits);

/// Seconds since the Unix epoch of a DOS time and date, read as UTC.
uint64_t unix_from_dos(uint16_t time, uint16_t date);

} // namespace zipfile
