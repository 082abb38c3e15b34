#include "formats/psf.hpp"

#include "app/byte_reader.hpp"
#include "app/text.hpp"

#include <algorithm>
#include <limits>

namespace {

constexpr uint8_t kMagic[4] = {0x00, 'P', 'S', 'F'};
constexpr uint32_t kVersion = 0x00000101;
constexpr size_t kHeaderSize = 20;
constexpr size_t kRecordSize = 16;
// Real tables hold a few dozen entries; the cap keeps a hostile count from
// costing more than a bounded amount of work.
constexpr uint32_t kMaxEntries = 512;
// Keys are short names ("SAVEDATA_LIST_PARAM", "*" and a file name); a longer
// one is damage, and looking for its end must not scan the whole file.
constexpr size_t kMaxKeyBytes = 255;

std::string as_text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void put_u16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put_u32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

uint32_t get_u32(std::string_view bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return v;
}

// Entry i of the index table, with its key and value looked up; nothing when
// any part of it lies outside the buffer.
std::optional<PsfEntry> read_entry(std::span<const uint8_t> bytes, uint32_t key_start,
                                   uint32_t data_start, size_t i) {
    const ByteReader whole(bytes);
    const auto record_bytes = whole.at(kHeaderSize + kRecordSize * i, kRecordSize);
    if (!record_bytes)
        return std::nullopt;
    ByteReader record(*record_bytes);
    const uint16_t key_offset = *record.u16le();
    const uint16_t fmt = *record.u16le();
    const uint32_t length = *record.u32le();
    const uint32_t reserved = *record.u32le();
    const uint32_t value_offset = *record.u32le();

    // Sums in 64 bits: a start near 4 GiB plus an offset must not wrap around.
    const uint64_t key_pos = uint64_t{key_start} + key_offset;
    if (key_pos >= bytes.size())
        return std::nullopt;
    const size_t key_room = std::min(kMaxKeyBytes + 1, bytes.size() - static_cast<size_t>(key_pos));
    ByteReader keys(*whole.at(static_cast<size_t>(key_pos), key_room));
    const auto key = keys.until(0);
    if (!key)
        return std::nullopt;

    const uint64_t value_pos = uint64_t{data_start} + value_offset;
    if (value_pos > bytes.size())
        return std::nullopt;
    const auto value = whole.at(static_cast<size_t>(value_pos), length);
    if (!value)
        return std::nullopt;

    // A slot reaching past the end of the file is damage, not room: kept as
    // read, a reserved size of 4 GiB would make a rewrite of this file pad
    // the value out to 4 GiB. The slot is cut where the file ends.
    const uint64_t room = bytes.size() - value_pos;
    const auto slot = static_cast<uint32_t>(std::min<uint64_t>(reserved, room));
    // The key is kept decoded, which can make it longer; the limit holds for
    // what is kept, so a rewrite of this file reads back.
    std::string name = lossy_utf8(as_text(*key));
    if (name.size() > kMaxKeyBytes)
        return std::nullopt;
    return PsfEntry{std::move(name), as_text(*value), std::max(slot, length), fmt};
}

} // namespace

PsfEntry PsfEntry::integer(std::string key, uint32_t value) {
    std::string data;
    put_u32(data, value);
    return {std::move(key), std::move(data), 4, kPsfInt};
}

void PsfEntry::set_str(std::string_view text) {
    size_t n = std::min<size_t>(max == 0 ? 0 : max - 1, text.size());
    // Back off to the start of a character rather than store half of one.
    while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    data.assign(text.substr(0, n));
    data += '\0';
}

std::string PsfEntry::as_string() const {
    if (fmt == kPsfInt && data.size() >= 4)
        return std::to_string(get_u32(data));
    std::string text = lossy_utf8(data);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::optional<std::vector<PsfEntry>> psf_parse(std::span<const uint8_t> bytes) {
    if (bytes.size() < kHeaderSize || !std::equal(kMagic, kMagic + 4, bytes.begin()))
        return std::nullopt;
    ByteReader header(bytes);
    header.skip(8); // magic, version
    const uint32_t key_start = *header.u32le();
    const uint32_t data_start = *header.u32le();
    const uint32_t count = std::min(*header.u32le(), kMaxEntries);

    std::vector<PsfEntry> entries;
    entries.reserve(count);
    // Values and their slots never overlap in a real file, so together they
    // fit in it; entries sharing bytes would let a small file claim (and a
    // rewrite pad out) hundreds of times its size.
    uint64_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        auto entry = read_entry(bytes, key_start, data_start, i);
        if (!entry)
            return std::nullopt;
        kept += std::max<uint64_t>(entry->max, entry->data.size());
        if (kept > bytes.size())
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

Result<std::string> psf_write(std::vector<PsfEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PsfEntry& a, const PsfEntry& b) { return a.key < b.key; });

    std::string index, keys, values;
    for (const auto& entry : entries) {
        // A key offset past 16 bits would wrap and name another key; refuse
        // rather than write a file that reads back as different data. A save
        // with a few thousand files gets there through its `*NAME` entries.
        if (keys.size() > std::numeric_limits<uint16_t>::max())
            return fail("PARAM.SFO: too many entries to write (key table over 65535 bytes)");
        // The reader refuses longer keys as damage; never write what it would refuse.
        if (entry.key.size() > kMaxKeyBytes)
            return fail("PARAM.SFO: a key is longer than " + std::to_string(kMaxKeyBytes) +
                        " bytes");
        const auto length = static_cast<uint32_t>(entry.data.size());
        const uint32_t reserved = std::max(entry.max, length);

        put_u16(index, static_cast<uint16_t>(keys.size()));
        put_u16(index, entry.fmt);
        put_u32(index, length);
        put_u32(index, reserved);
        put_u32(index, static_cast<uint32_t>(values.size()));
        keys += entry.key;
        keys += '\0';
        values += entry.data;
        values.append(reserved - length, '\0');
    }
    keys.resize((keys.size() + 3) / 4 * 4, '\0');

    const size_t key_start = kHeaderSize + index.size();
    const size_t data_start = key_start + keys.size();

    std::string out(reinterpret_cast<const char*>(kMagic), 4);
    put_u32(out, kVersion);
    put_u32(out, static_cast<uint32_t>(key_start));
    put_u32(out, static_cast<uint32_t>(data_start));
    put_u32(out, static_cast<uint32_t>(entries.size()));
    out += index;
    out += keys;
    out += values;
    return out;
}

std::optional<std::vector<std::string>> starred_files(const std::vector<PsfEntry>& entries) {
    const auto starred = [](const PsfEntry& e) { return e.key.starts_with('*'); };
    if (std::none_of(entries.begin(), entries.end(), starred))
        return std::nullopt;
    std::vector<std::string> files;
    for (const auto& entry : entries) {
        if (starred(entry) && entry.fmt == kPsfInt && entry.data.size() >= 4 && entry.data[0] == 1)
            files.push_back(entry.key.substr(1));
    }
    return files;
}
