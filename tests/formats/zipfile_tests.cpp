#include "formats/zipfile.hpp"
#include "formats/zipfile_layout.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

using namespace testing_support;
using zipfile::Entry;
using zipfile::ZipLimits;

namespace {

using Bytes = std::vector<uint8_t>;

// One entry "a" holding "hi", stamped 2023-11-14 22:13:20 UTC, exactly as the
// writer lays it out. Offsets of the fields the hostile cases change are
// named below.
const Bytes kOneEntry = {
    // local header, offset 0
    0x50, 0x4B, 0x03, 0x04, // signature
    0x14, 0x00,             // version needed: 2.0
    0x00, 0x08,             // flags: names are UTF-8
    0x00, 0x00,             // method: stored ("hi" does not shrink)
    0xAA, 0xB1,             // DOS time 22:13:20
    0x6E, 0x57,             // DOS date 2023-11-14
    0xAC, 0x2A, 0x93, 0xD8, // CRC-32 of "hi"
    0x02, 0x00, 0x00, 0x00, // stored size
    0x02, 0x00, 0x00, 0x00, // uncompressed size
    0x01, 0x00,             // name length
    0x00, 0x00,             // extra field length
    'a',                    // name
    'h', 'i',               // data, offset 31
    // central directory record, offset 33
    0x50, 0x4B, 0x01, 0x02, // signature
    0x14, 0x03,             // made by: Unix, 2.0
    0x14, 0x00,             // version needed
    0x00, 0x08,             // flags, offset 41
    0x00, 0x00,             // method, offset 43
    0xAA, 0xB1,             // DOS time
    0x6E, 0x57,             // DOS date
    0xAC, 0x2A, 0x93, 0xD8, // CRC-32, offset 49
    0x02, 0x00, 0x00, 0x00, // stored size, offset 53
    0x02, 0x00, 0x00, 0x00, // uncompressed size, offset 57
    0x01, 0x00,             // name length, offset 61
    0x00, 0x00,             // extra field length
    0x00, 0x00,             // comment length
    0x00, 0x00,             // disk number
    0x00, 0x00,             // internal attributes
    0x00, 0x00, 0xA4, 0x81, // external attributes: regular file rw-r--r--
    0x00, 0x00, 0x00, 0x00, // local header offset, offset 75
    'a',                    // name
    // end of central directory, offset 80
    0x50, 0x4B, 0x05, 0x06, // signature
    0x00, 0x00,             // this disk
    0x00, 0x00,             // disk of the central directory
    0x01, 0x00,             // records on this disk
    0x01, 0x00,             // total records, offset 90
    0x2F, 0x00, 0x00, 0x00, // central directory size: 47
    0x21, 0x00, 0x00, 0x00, // central directory offset: 33, offset 96
    0x00, 0x00,             // comment length, offset 100
};
constexpr size_t kLocalNameLength = 26;
constexpr size_t kData = 31;
constexpr size_t kCentral = 33;
constexpr size_t kFlags = 41, kMethod = 43, kCrc = 49, kStoredSize = 53, kSize = 57;
constexpr size_t kNameLength = 61, kLocalOffset = 75;
constexpr size_t kEnd = 80, kTotal = 90, kDirectoryOffset = 96, kComment = 100;

const ZipLimits kSmallLimits{10, 1000, 2500};

Bytes to_bytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

Bytes patch16(Bytes b, size_t at, uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
    return b;
}

Bytes patch32(Bytes b, size_t at, uint32_t v) {
    return patch16(patch16(std::move(b), at, v & 0xFFFF), at + 2, v >> 16);
}

uint16_t get16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t get32(const Bytes& b, size_t at) {
    return get16(b, at) | uint32_t{get16(b, at + 2)} << 16;
}

Bytes flip_bit(Bytes b, size_t at) {
    b[at] ^= 0x10;
    return b;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Result<std::vector<Entry>> read_bytes(const Bytes& archive,
                                      const ZipLimits& limits = zipfile::kSaveArchiveLimits) {
    return zipfile::read(archive, "a.zip", limits);
}

// The error text, or "ok:" and the names read, so that tables can hold both.
std::string outcome(const Result<std::vector<Entry>>& read) {
    if (!read)
        return read.error();
    std::string names = "ok:";
    for (size_t i = 0; i < read->size(); ++i)
        names += (i ? "|" : "") + (*read)[i].name;
    return names;
}

// The same through the reader that takes one file at a time, with one buffer
// reused for every file.
std::string streamed_outcome(const Bytes& archive) {
    const auto opened = zipfile::Archive::open(archive, "a.zip", zipfile::kSaveArchiveLimits);
    if (!opened)
        return opened.error();
    zipfile::ExtractBuffer buffer;
    std::string names = "ok:";
    for (size_t i = 0; i < opened->files().size(); ++i) {
        if (auto data = opened->extract(i, buffer); !data)
            return data.error();
        names += (i ? "|" : "") + opened->files()[i].name;
    }
    return names;
}

Bytes written(const std::vector<Entry>& entries) {
    TempDir dir;
    const auto done = zipfile::write(dir / "out.zip", entries);
    EXPECT_TRUE(done) << done.error();
    return to_bytes(read_text(dir / "out.zip"));
}

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(gen());
    return out;
}

int run_quiet(std::string program, std::vector<std::string> args,
              std::optional<fs::path> cwd = std::nullopt,
              std::vector<std::pair<std::string, std::string>> env = {}) {
    platform::Command command(std::move(program), std::move(args));
    command.cwd = std::move(cwd);
    command.env = std::move(env);
    command.out = platform::Stdio::null();
    command.err = platform::Stdio::null();
    const auto code = platform::run(command);
    return code ? *code : -1;
}

std::map<std::string, std::pair<std::string, uint64_t>> by_name(const std::vector<Entry>& entries) {
    std::map<std::string, std::pair<std::string, uint64_t>> out;
    for (const Entry& e : entries)
        out[e.name] = {e.data, e.mtime};
    return out;
}

} // namespace

// --- writing -----------------------------------------------------------------

TEST(ZipWrite, LaysOutHeadersDirectoryAndEndRecordExactly) {
    EXPECT_EQ(written({{"a", "hi", 1700000000}}), kOneEntry);
    // An empty archive is the end record alone, every field after the signature 0.
    Bytes empty = {0x50, 0x4B, 0x05, 0x06};
    empty.resize(22, 0);
    EXPECT_EQ(written({}), empty);
}

TEST(ZipWrite, StoresDataOnlyWhenDeflateDoesNotShrinkIt) {
    const std::string compressible(10240, 'z');
    const auto archive =
        written({{"empty", "", 0}, {"text", compressible, 0}, {"noise", random_bytes(4096, 1), 0}});
    // Walk the central records: method, stored size, size.
    size_t at = get32(archive, archive.size() - 6);
    const std::vector<std::pair<uint16_t, uint32_t>> expected = {{0, 0}, {8, 10240}, {0, 4096}};
    for (const auto& [method, size] : expected) {
        EXPECT_EQ(get16(archive, at + 10), method);
        const uint32_t stored = get32(archive, at + 20);
        if (method == 0)
            EXPECT_EQ(stored, size);
        else
            EXPECT_LT(stored, size / 50);
        EXPECT_EQ(get32(archive, at + 24), size);
        at += 46 + get16(archive, at + 28);
    }
    EXPECT_EQ(get32(archive, get32(archive, archive.size() - 6) + 16), 0u) << "CRC of nothing";
}

TEST(ZipWrite, DosStampsRoundTripAtEvenSecondsFrom1980To2107) {
    struct Case {
        uint64_t mtime;
        uint16_t time, date;
        uint64_t read_back;
    };
    const std::vector<Case> cases = {
        {0, 0x0000, 0x0021, 315532800},             // 1970: clamped to 1980-01-01
        {315532799, 0x0000, 0x0021, 315532800},     // 1979-12-31 23:59:59
        {1700000000, 0xB1AA, 0x576E, 1700000000},   // 2023-11-14 22:13:20
        {1700000001, 0xB1AA, 0x576E, 1700000000},   // odd seconds round down
        {4354819198, 0xBF7D, 0xFF9F, 4354819198},   // 2107-12-31 23:59:58
        {4360280768, 0x28C4, 0xFE64, 4328658368},   // 2108-03-04 written as 2107-03-04
        {253402300799, 0xBF7D, 0xFF9F, 4354819198}, // 9999-12-31 23:59:59
    };
    for (const auto& c : cases) {
        const Bytes archive = written({{"a", "", c.mtime}});
        const auto read = read_bytes(archive);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(get16(archive, 31 + 12), c.time) << c.mtime;
        EXPECT_EQ(get16(archive, 31 + 14), c.date) << c.mtime;
        EXPECT_EQ(read->at(0).mtime, c.read_back) << c.mtime;
    }
    // The far future keeps to the largest DOS year instead of wrapping.
    EXPECT_EQ(get16(written({{"a", "", UINT64_MAX}}), 31 + 14) >> 9, 127);
}

TEST(ZipWrite, UnixFromDosClampsDayAndMonthButRollsOverflowingFields) {
    const std::vector<std::tuple<uint16_t, uint16_t, uint64_t>> cases = {
        {0, 0x0000, 315532800},       // day 0 and month 0 read as 1: 1980-01-01
        {0, 0x57E1, 1701388800},      // month 15 reads as 12: 2023-12-01
        {0, 0x565F, 1677801600},      // 2023-02-31 rolls into 2023-03-03
        {0xFFFF, 0x565F, 1677917042}, // 31:63:62 is not clamped either
    };
    for (const auto& [time, date, unix] : cases)
        EXPECT_EQ(zipfile::unix_from_dos(time, date), unix) << std::hex << time << " " << date;
}

TEST(ZipWrite, FailuresLeaveNothingAtTheDestination) {
    TempDir dir;
    const std::string long_name(65536, 'n');
    EXPECT_EQ(zipfile::write(dir / "a.zip", std::vector<Entry>{{"ok", "x", 0}, {long_name, "", 0}})
                  .error(),
              long_name + ": name too long");
    EXPECT_EQ(zipfile::write(dir / "a.zip", std::vector<Entry>(65536, Entry{"e", "", 0})).error(),
              "too many files");
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no partial file either";
    // 65535 entries are still allowed.
    EXPECT_TRUE(zipfile::write(dir / "a.zip", std::vector<Entry>(65535, Entry{"e", "", 0})));

    EXPECT_EQ(zipfile::write(dir / "missing" / "save", std::vector<Entry>{}).error(),
              (dir / "missing" / "save.zip.partial").string() + ": No such file or directory");

    // A leftover under the partial file's name, even a folder, is another
    // writer's: this one writes under a name of its own and leaves it be.
    write_text(dir / "old.zip", "old");
    fs::create_directory(dir / "old.zip.partial");
    EXPECT_TRUE(zipfile::write(dir / "old.zip", std::vector<Entry>{}));
    EXPECT_NE(read_text(dir / "old.zip"), "old");
    EXPECT_TRUE(fs::is_directory(dir / "old.zip.partial"));

    // The rename fails: the partial file goes away.
    fs::create_directories(dir / "folder.zip" / "inside");
    EXPECT_EQ(zipfile::write(dir / "folder.zip", std::vector<Entry>{}).error(),
              (dir / "folder.zip").string() + ": Is a directory");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("folder.zip.partial"))
            << entry.path();
}

// The archive is written while it is packed: a write that fails part way
// (here the file size limit, as a full disk would) stops it and leaves no
// partial file behind.
TEST(ZipWrite, AWriteThatFailsPartWayLeavesNothingBehind) {
    TempDir dir;
    std::vector<Entry> entries;
    for (unsigned i = 0; i < 24; ++i)
        entries.push_back({"noise-" + std::to_string(i), random_bytes(1 << 20, i), 0});
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 5 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto written = zipfile::write(dir / "big.zip", entries);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), (dir / "big.zip.partial").string() + ": File too large");
    EXPECT_TRUE(fs::is_empty(dir.path()));
    ASSERT_TRUE(zipfile::write(dir / "big.zip", entries));
    EXPECT_EQ(run_quiet("unzip", {"-t", "-q", (dir / "big.zip").string()}), 0);
}

// Entries read from their files by the packing threads make the same archive
// as entries given in memory; a file that cannot be read fails the write
// with its text and leaves nothing.
TEST(ZipWrite, EntriesReadFromTheirFilesAsTheyArePacked) {
    TempDir dir;
    std::vector<Entry> given, from_files;
    for (unsigned i = 0; i < 12; ++i) {
        const std::string data = i % 2 ? random_bytes(1000 + i * 5000, i)
                                       : std::string(i * 40000, static_cast<char>('a' + i));
        const fs::path file = dir / ("in-" + std::to_string(i));
        write_text(file, data);
        given.push_back({"f" + std::to_string(i), data, 1700000000, i == 3});
        from_files.push_back({.name = "f" + std::to_string(i), .mtime = 1700000000,
                              .compressed = i == 3, .source = file, .source_limit = 1 << 20});
    }
    ASSERT_TRUE(zipfile::write(dir / "given.zip", given));
    ASSERT_TRUE(zipfile::write(dir / "read.zip", from_files));
    const ZipLimits limits{100, 1 << 20, 16 << 20};
    EXPECT_EQ(zipfile::read(dir / "read.zip", limits).value(),
              zipfile::read(dir / "given.zip", limits).value());
    EXPECT_EQ(fs::file_size(dir / "read.zip"), fs::file_size(dir / "given.zip"));

    fs::create_directory(dir / "out");
    auto missing = from_files;
    missing[5].source = dir / "gone";
    EXPECT_EQ(zipfile::write(dir / "out" / "a.zip", missing).error(),
              (dir / "gone").string() + ": No such file or directory");
    auto too_big = from_files;
    too_big[11].source_limit = 100;
    EXPECT_FALSE(zipfile::write(dir / "out" / "a.zip", too_big));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST(ZipWrite, EveryOffsetAndSizeFitsItsThirtyTwoBitField) {
    using zipfile::layout::place_entry;
    constexpr uint64_t k4G = 0xFFFFFFFF;
    struct Case {
        const char* what;
        uint64_t offset, name, stored, size;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"small entry", 1000, 10, 500, 900, true},
        {"uncompressed size over 32 bits", 0, 1, 100, k4G + 1, false},
        {"ends exactly at 4096 bytes of room", 1000, 10, k4G - 1000 - 4096, k4G - 1000 - 4096,
         true},
        {"leaves less than 4096 bytes of room", 1000, 10, k4G - 1000 - 4095, k4G - 5095, false},
        // Within the 4096-byte rule, but the long name pushes the next
        // header's offset past 32 bits.
        {"long name past the room", 1000, 65535, k4G - 1000 - 4096, k4G - 1000 - 4096, false},
        // The first entry is exempt from the room rule, not from the limit.
        {"first entry filling 4 GiB", 0, 1, k4G - 40, k4G - 40, true},
        {"first entry reaching the ZIP64 marker", 0, 1, k4G - 31, k4G - 31, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(place_entry(c.offset, c.name, c.stored, c.size).has_value(), c.fits) << c.what;
    EXPECT_EQ(place_entry(1000, 10, 500, 900).value(), 1000u + 30 + 10 + 500);
    EXPECT_TRUE(zipfile::layout::place_directory(k4G - 1, 46));
    EXPECT_FALSE(zipfile::layout::place_directory(k4G, 46)) << "offset is the ZIP64 marker";
    EXPECT_FALSE(zipfile::layout::place_directory(0, k4G));
    EXPECT_EQ(place_entry(0, 1, 1, k4G + 1).error(), "archive too large");
}

// --- other programs ----------------------------------------------------------

TEST(ZipInterop, ArchiveWeWritePassesUnzipAndReadsBackInPython) {
    TempDir dir;
    const std::vector<Entry> entries = {
        {"vesperun1-saves.json",
         "{\n  \"slots\": [\"BLUS30000-SAVE00\", \"BLUS30000-SAVE01\"]\n}\n", 1700000000},
        {"BLUS30000-SAVE00/PARAM.SFO", std::string(10240, 'p'), 1700000001},
        {"BLUS30000-SAVE00/empty.bin", "", 1600000000},
        {"BLUS30000-SAVE00/noise.bin", random_bytes(4096, 7), 1700000000},
        {"notes/a\xC3\xA7\xC3\xA3o \xE2\x9C\x93.txt", "unicode name", 1700000000},
    };
    ASSERT_TRUE(zipfile::write(dir / "saves.zip", entries));
    EXPECT_EQ(run_quiet("unzip", {"-t", "-q", (dir / "saves.zip").string()}), 0);

    const auto listing =
        platform::command_stdout(platform::Command("python3", {"-c", R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(json.dumps([[i.filename, i.compress_type, list(i.date_time), z.read(i).hex()]
                      for i in z.infolist()]))
)",
                                                               (dir / "saves.zip").string()}));
    ASSERT_TRUE(listing);
    const Json got = Json::parse(*listing);
    ASSERT_EQ(got.size(), entries.size());
    const std::vector<std::pair<int, std::vector<int>>> expected = {
        {8, {2023, 11, 14, 22, 13, 20}}, {8, {2023, 11, 14, 22, 13, 20}},
        {0, {2020, 9, 13, 12, 26, 40}},  {0, {2023, 11, 14, 22, 13, 20}},
        {0, {2023, 11, 14, 22, 13, 20}},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(got[i][0], entries[i].name);
        EXPECT_EQ(got[i][1], expected[i].first) << entries[i].name;
        EXPECT_EQ(got[i][2], expected[i].second) << entries[i].name;
        std::string hex;
        for (unsigned char c : entries[i].data) {
            hex += "0123456789abcdef"[c >> 4];
            hex += "0123456789abcdef"[c & 15];
        }
        EXPECT_EQ(got[i][3], hex) << entries[i].name;
    }

    const auto back = zipfile::read(dir / "saves.zip", zipfile::kSaveArchiveLimits);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ((*back)[i].name, entries[i].name);
        EXPECT_EQ((*back)[i].data, entries[i].data);
        EXPECT_EQ((*back)[i].mtime, entries[i].mtime / 2 * 2);
    }
}

// Entries are compressed on several threads, largest first; the archive must
// still hold them in the order given, each intact, whatever finishes first.
TEST(ZipInterop, ManyEntriesPackedInParallelKeepTheirOrderAndBytes) {
    TempDir dir;
    std::vector<Entry> entries;
    for (unsigned i = 0; i < 240; ++i) {
        std::string data;
        switch (i % 5) {
        case 0:
            data = random_bytes(1 + i * 97 % 5000, i);
            break; // stored
        case 1:
            data = std::string(i * 2311 % 300000, static_cast<char>('a' + i % 26));
            break;
        case 2:
            data = "";
            break;
        case 3:
            data = std::string(1, static_cast<char>(i));
            break;
        default:
            for (unsigned line = 0; data.size() < i * 613u; ++line)
                data +=
                    "line " + std::to_string(line * i) + " of entry " + std::to_string(i) + "\n";
        }
        entries.push_back({"dir" + std::to_string(i % 7) + "/entry-" + std::to_string(i),
                           std::move(data), 1700000000 + i * 2});
    }
    const fs::path zip = dir / "many.zip";
    ASSERT_TRUE(zipfile::write(zip, entries));
    EXPECT_EQ(run_quiet("unzip", {"-t", "-q", zip.string()}), 0);

    const auto listing = platform::command_stdout(platform::Command("python3", {"-c", R"(
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(json.dumps([[i.filename, hashlib.sha256(z.read(i)).hexdigest()] for i in z.infolist()]))
)",
                                                                                zip.string()}));
    ASSERT_TRUE(listing);
    const Json got = Json::parse(*listing);
    ASSERT_EQ(got.size(), entries.size());
    const auto back = zipfile::read(zip, ZipLimits{1000, 1 << 20, 64 << 20});
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(*back, [&] {
        auto even = entries;
        for (Entry& e : even)
            e.mtime = e.mtime / 2 * 2;
        return even;
    }());
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(got[i][0], entries[i].name);

    const auto verified = zipfile::verify(zip, ZipLimits{1000, 1 << 20, 64 << 20});
    ASSERT_TRUE(verified) << verified.error();
    EXPECT_EQ(*verified, entries.size());
}

// verify checks every file on several threads and still names the first
// damaged file in archive order, as read does.
TEST(ZipRead, VerifyFindsDamageAndNamesTheFirstDamagedFile) {
    TempDir dir;
    std::vector<Entry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(
            {"file-" + std::to_string(i) + ".bin", std::string(20000 + i, 'x'), 1700000000});
    Bytes archive = written(entries);
    // Damage the data of files 30 and 10; 10 comes first in the archive. A
    // name's first appearance is in its local header, right before its data.
    for (const std::string name : {"file-30.bin", "file-10.bin"}) {
        const std::string text(archive.begin(), archive.end());
        archive = flip_bit(std::move(archive), text.find(name) + name.size() + 2);
    }
    write_text(dir / "bad.zip", std::string(archive.begin(), archive.end()));
    const auto verified = zipfile::verify(dir / "bad.zip", zipfile::kSaveArchiveLimits);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), outcome(read_bytes(archive)));
    EXPECT_TRUE(verified.error().starts_with("file-10.bin: ")) << verified.error();
}

// An archive on disk is read a file at a time as its files are taken out: one
// that shrinks after it was opened fails with a text, never reads past its end.
TEST(ZipRead, AnArchiveOnDiskIsReadAsItsFilesAreTakenOut) {
    TempDir dir;
    std::vector<Entry> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back({"file-" + std::to_string(i) + ".bin", random_bytes(30000, i), 1700000000});
    const Bytes archive = written(entries);
    write_text(dir / "a.zip", std::string(archive.begin(), archive.end()));

    const auto opened = zipfile::Archive::open(dir / "a.zip", zipfile::kSaveArchiveLimits);
    ASSERT_TRUE(opened) << opened.error();
    zipfile::ExtractBuffer buffer;
    const auto first = opened->extract(0, buffer);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, entries[0].data);
    fs::resize_file(dir / "a.zip", archive.size() / 2);
    EXPECT_EQ(opened->extract(3, buffer).error(),
              (dir / "a.zip").string() + ": cannot be read whole (did it change while it was read?)");
    EXPECT_EQ(opened->extract_owned(0, buffer).value(), entries[0].data);
}

TEST(ZipInterop, ReadsArchivesOfInfoZipAndPython) {
    TempDir dir;
    const std::string sfo = "TITLE=Vesperun\n" + std::string(3000, 's');
    const std::string noise = random_bytes(5000, 3);
    write_text(dir / "src/saves/SLOT/PARAM.SFO", sfo);
    write_text(dir / "src/saves/SLOT/data.bin", noise);
    fs::create_directories(dir / "src/saves/empty");
    for (const char* f : {"src/saves/SLOT/PARAM.SFO", "src/saves/SLOT/data.bin"})
        fs::last_write_time(dir / f, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
                                         std::chrono::seconds(1700000000))));
    write_text(dir / "comment.txt", std::string(60000, 'c'));
    const std::vector<std::pair<std::string, std::string>> utc = {{"TZ", "UTC"}};
    const std::map<std::string, std::pair<std::string, uint64_t>> info_zip = {
        {"saves/SLOT/PARAM.SFO", {sfo, 1700000000}},
        {"saves/SLOT/data.bin", {noise, 1700000000}},
    };

    // A long comment before the end record, directory records, and Info-ZIP's
    // extra fields, which differ between local and central headers.
    ASSERT_EQ(run_quiet("sh",
                        {"-c", "cd src && zip -q -r -z ../comment.zip saves < ../comment.txt"},
                        dir.path(), utc),
              0);
    // Written to a pipe: sizes and CRC only after the data, in data descriptors.
    ASSERT_EQ(run_quiet("sh",
                        {"-c", "cd src && zip -q - saves/SLOT/PARAM.SFO saves/SLOT/data.bin | "
                               "cat > ../streamed.zip"},
                        dir.path(), utc),
              0);
    ASSERT_EQ(run_quiet("python3", {"-c", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    def add(name, data, method):
        info = zipfile.ZipInfo(name, date_time=(2023, 11, 14, 22, 13, 20))
        info.compress_type = method
        z.writestr(info, data)
    add('SLOT/', b'', zipfile.ZIP_STORED)
    add('SLOT\\PARAM.SFO', b'TITLE=Vesperun\n' * 100, zipfile.ZIP_DEFLATED)
    add('SLOT/raw.bin', bytes(range(256)), zipfile.ZIP_STORED)
)",
                                    (dir / "python.zip").string()}),
              0);

    std::string raw;
    for (int i = 0; i < 256; ++i)
        raw += static_cast<char>(i);
    std::string repeated;
    for (int i = 0; i < 100; ++i)
        repeated += "TITLE=Vesperun\n";
    const std::vector<
        std::pair<std::string, std::map<std::string, std::pair<std::string, uint64_t>>>>
        cases = {
            {"comment.zip", info_zip},
            {"streamed.zip", info_zip},
            {"python.zip",
             {{"SLOT/PARAM.SFO", {repeated, 1700000000}}, {"SLOT/raw.bin", {raw, 1700000000}}}},
        };
    for (const auto& [file, expected] : cases) {
        const auto read = zipfile::read(dir / file, zipfile::kSaveArchiveLimits);
        ASSERT_TRUE(read) << file << ": " << read.error();
        EXPECT_EQ(by_name(*read), expected) << file;
    }
}

// --- limits ------------------------------------------------------------------

TEST(ZipRead, RefusesWhatIsOverTheLimitsBeforeInflatingAnything) {
    // Three stored entries of 1000 bytes; the first one's CRC is wrong, so a
    // reader that inflated before checking all limits would report that.
    const Bytes three = written({{"a", random_bytes(1000, 1), 0},
                                 {"b", random_bytes(1000, 2), 0},
                                 {"c", random_bytes(1000, 3), 0}});
    const size_t central = get32(three, three.size() - 6);
    const Bytes bad_crc = patch32(three, central + 16, 0);

    // End record alone, claiming 4097 records.
    const Bytes claims_4097 =
        patch16(patch16(Bytes(kOneEntry.begin() + kEnd, kOneEntry.end()), 8, 4097), 10, 4097);
    struct Case {
        const char* what;
        Bytes archive;
        ZipLimits limits;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"4097 records", claims_4097, zipfile::kSaveArchiveLimits, "a.zip: too many files (4097)"},
        {"4096 records", patch16(claims_4097, 10, 4096), zipfile::kSaveArchiveLimits,
         "a.zip: not a zip file (or a damaged one)"},
        {"declared 64 MiB + 1", patch32(patch16(kOneEntry, kMethod, 8), kSize, (64u << 20) + 1),
         zipfile::kSaveArchiveLimits, "a: too large for a save file"},
        {"total over the limit", bad_crc, ZipLimits{10, 1000, 2999},
         "a.zip: too large for a save archive"},
        {"total at the limit", bad_crc, ZipLimits{10, 1000, 3000},
         "a: damaged (size or CRC mismatch)"},
        {"files at the limit", three, ZipLimits{3, 1000, 3000}, "ok:a|b|c"},
        {"one file too many", three, ZipLimits{2, 1000, 3000}, "a.zip: too many files (3)"},
        {"archive bytes over the limit", Bytes(2500 + (1 << 20) + 1, 0), kSmallLimits,
         "a.zip: too large for a save archive"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(read_bytes(c.archive, c.limits)), c.want) << c.what;
}

TEST(ZipRead, RefusesAnOversizedFileWithoutReadingIt) {
    TempDir dir;
    const auto sized = [&](const char* name, uint64_t size) {
        const fs::path path = dir / name;
        write_text(path, "");
        fs::resize_file(path, size); // sparse: costs no disk
        return path;
    };
    const auto huge = sized("huge.zip", (257ull << 20) + 1);
    EXPECT_EQ(zipfile::read(huge, zipfile::kSaveArchiveLimits).error(),
              huge.string() + ": too large for a save archive");
    const auto at_limit = sized("at-limit.zip", 2500 + (1 << 20));
    EXPECT_EQ(zipfile::read(at_limit, kSmallLimits).error(),
              at_limit.string() + ": not a zip file (or a damaged one)");
    EXPECT_EQ(zipfile::read(dir / "missing.zip", kSmallLimits).error(),
              (dir / "missing.zip").string() + ": No such file or directory");
}

TEST(ZipRead, DeflateBombsStopAtTheDeclaredSize) {
    // 64 MiB + 1 zero bytes deflate to about 65 KB.
    const Bytes bomb = written({{"bomb", std::string((64u << 20) + 1, '\0'), 0}});
    const size_t central = get32(bomb, bomb.size() - 6);
    ASSERT_EQ(get16(bomb, central + 10), 8);
    ASSERT_LT(bomb.size(), 100000u);
    const Bytes small = written({{"d", std::string(3000, 'd'), 0}});
    const size_t small_central = get32(small, small.size() - 6);

    // Many central records all pointing at one 64 MiB stream: each alone is
    // within the limits, together they are not.
    Bytes overlap = written({{"big", std::string(64u << 20, '\0'), 0}});
    const size_t overlap_central = get32(overlap, overlap.size() - 6);
    const Bytes record(overlap.begin() + overlap_central, overlap.end() - 22);
    const Bytes end(overlap.end() - 22, overlap.end());
    overlap.resize(overlap_central);
    for (int i = 0; i < 4096; ++i)
        overlap = concat(std::move(overlap), record);
    overlap = concat(std::move(overlap), patch16(patch16(end, 8, 4096), 10, 4096));
    // The offset is taken before the move: argument order is unspecified
    // (GCC happens to go right to left, clang left to right).
    const size_t central_size_at = overlap.size() - 10;
    overlap = patch32(std::move(overlap), central_size_at, 4096 * record.size());

    const std::vector<std::tuple<const char*, Bytes, std::string>> cases = {
        {"honest size over the limit", bomb, "bomb: too large for a save file"},
        {"size lies low", patch32(bomb, central + 24, 1000),
         "bomb: damaged (size or CRC mismatch)"},
        {"size lies one byte low, at the limit", patch32(bomb, central + 24, 64u << 20),
         "bomb: damaged (size or CRC mismatch)"},
        {"size lies high", patch32(small, small_central + 24, 5000),
         "d: damaged (size or CRC mismatch)"},
        {"overlapping records", overlap, "a.zip: too large for a save archive"},
    };
    for (const auto& [what, archive, want] : cases) {
        EXPECT_EQ(outcome(read_bytes(archive)), want) << what;
        EXPECT_EQ(streamed_outcome(archive), want) << what;
    }
}

// --- hostile and odd archives ------------------------------------------------

TEST(ZipRead, HostileArchivesFailWithTheirTexts) {
    const std::string damaged = "a.zip: not a zip file (or a damaged one)";
    const std::string zip64 = "a.zip: ZIP64 archives are not supported";
    Bytes hundred(78, 0); // 78 bytes of nothing, then an end record claiming 65535 records
    hundred = concat(
        std::move(hundred),
        patch16(patch16(Bytes(kOneEntry.begin() + kEnd, kOneEntry.end()), 8, 0xFFFF), 10, 0xFFFF));
    Bytes long_comment = patch16(kOneEntry, kComment, 0xFFFF);
    long_comment.resize(long_comment.size() + 0xFFFF, 'c');
    Bytes too_far = kOneEntry;
    too_far.resize(too_far.size() + 0x10000, 'c');
    // Two central records for the same local entry.
    Bytes twice(kOneEntry.begin(), kOneEntry.begin() + kEnd);
    twice = concat(std::move(twice), Bytes(kOneEntry.begin() + kCentral, kOneEntry.begin() + kEnd));
    twice = concat(
        std::move(twice),
        patch32(patch16(patch16(Bytes(kOneEntry.begin() + kEnd, kOneEntry.end()), 8, 2), 10, 2), 12,
                94));

    const std::vector<std::tuple<const char*, Bytes, std::string>> cases = {
        {"valid", kOneEntry, "ok:a"},
        {"100 bytes claiming 65535 records", hundred, zip64},
        {"claims 4000 records, holds one", patch16(kOneEntry, kTotal, 4000), damaged},
        {"directory offset past the end", patch32(kOneEntry, kDirectoryOffset, 0xFFFFFFF0),
         damaged},
        {"directory offset is the ZIP64 marker", patch32(kOneEntry, kDirectoryOffset, 0xFFFFFFFF),
         zip64},
        {"directory offset and size overflow when added",
         patch32(patch32(kOneEntry, kEnd + 12, 0x20), kDirectoryOffset, 0xFFFFFFF0), damaged},
        {"directory offset at the local header", patch32(kOneEntry, kDirectoryOffset, 0), damaged},
        {"central name length past the end", patch16(kOneEntry, kNameLength, 0xFFFF), damaged},
        {"local header inside the central directory", patch32(kOneEntry, kLocalOffset, kCentral),
         damaged},
        {"local header offset past the end", patch32(kOneEntry, kLocalOffset, 0xFFFFFFFE), damaged},
        {"local name length past the end", patch16(kOneEntry, kLocalNameLength, 0xFFFF), damaged},
        {"stored size past the end", patch32(kOneEntry, kStoredSize, 0xFFFFFFFE), damaged},
        {"data overlapping the central directory",
         patch32(patch32(kOneEntry, kStoredSize, 40), kSize, 40),
         "a: damaged (size or CRC mismatch)"},
        {"stored size unlike size", patch32(kOneEntry, kStoredSize, 1),
         "a: damaged (size or CRC mismatch)"},
        {"two records, one local entry", twice, "ok:a|a"},
        {"flipped bit in the data", flip_bit(kOneEntry, kData),
         "a: damaged (size or CRC mismatch)"},
        {"flipped bit in the CRC", flip_bit(kOneEntry, kCrc), "a: damaged (size or CRC mismatch)"},
        {"local CRC is not used", flip_bit(kOneEntry, 14), "ok:a"},
        {"sizes are ZIP64 markers", patch32(kOneEntry, kSize, 0xFFFFFFFF), zip64},
        {"encrypted", patch16(kOneEntry, kFlags, 0x0801),
         "a: encrypted archives are not supported"},
        {"strongly encrypted", patch16(kOneEntry, kFlags, 0x0041),
         "a: encrypted archives are not supported"},
        {"data descriptor flag", patch16(kOneEntry, kFlags, 0x0808), "ok:a"},
        {"bzip2", patch16(kOneEntry, kMethod, 12), "a: compression method 12 is not supported"},
        {"AES", patch16(kOneEntry, kMethod, 99), "a: compression method 99 is not supported"},
        {"deflate method over bytes that are no deflate stream", patch16(kOneEntry, kMethod, 8),
         "a: invalid deflate data"},
        {"wrong local signature", patch16(kOneEntry, 2, 0x0807), damaged},
        {"wrong central signature", patch16(kOneEntry, kCentral + 2, 0x0807), damaged},
        {"comment of 65535 bytes", long_comment, "ok:a"},
        {"end record further from the end", too_far, damaged},
        {"nothing", {}, damaged},
    };
    for (const auto& [what, archive, want] : cases) {
        EXPECT_EQ(outcome(read_bytes(archive)), want) << what;
        EXPECT_EQ(streamed_outcome(archive), want) << what;
    }
}

TEST(ZipRead, EveryTruncationFailsCleanly) {
    const Bytes archive = written({{"deflated", std::string(3000, 'd'), 1700000000},
                                   {"stored", random_bytes(300, 5), 1700000000}});
    ASSERT_TRUE(read_bytes(archive));
    for (size_t n = 0; n < archive.size(); ++n)
        ASSERT_EQ(outcome(read_bytes(Bytes(archive.begin(), archive.begin() + n))),
                  "a.zip: not a zip file (or a damaged one)")
            << "cut at " << n;
}

TEST(ZipRead, NamesAreKeptAsTheArchiveHasThem) {
    // The reader only decodes names and turns '\' into '/': deciding which
    // names are safe to write to disk is the caller's job.
    using Names = std::vector<std::string>;
    const std::vector<std::pair<std::string, Names>> cases = {
        {"../x", {"../x"}},
        {"/abs", {"/abs"}},
        {"C:\\x", {"C:/x"}},
        {"SLOT\\PARAM.SFO", {"SLOT/PARAM.SFO"}},
        {"a//b", {"a//b"}},
        {std::string("a\0b", 3), {std::string("a\0b", 3)}},
        {"bad\xFF", {"bad\xEF\xBF\xBD"}}, // invalid UTF-8 becomes U+FFFD
        {"", {""}},                       // an empty name is still a file
        {"dir/", {}},                     // directories are skipped
        {"dir\\", {}},
    };
    for (const auto& [name, want] : cases) {
        const auto read = read_bytes(written({{name, "x", 0}}));
        ASSERT_TRUE(read) << read.error();
        Names names;
        for (const Entry& e : *read)
            names.push_back(e.name);
        EXPECT_EQ(names, want) << name;
    }
}
