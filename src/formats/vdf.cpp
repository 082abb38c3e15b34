/*
 * Reads and writes a binary key-value tree: each entry is a type byte, a NUL-ended key and a
 * payload whose shape the type decides, and a nested list closes with an end byte. `Reader` walks
 * the bytes with one reader, recursing for each nested list under a depth cap and counting entries
 * across the whole tree. `parse` also requires the outermost list to use up every byte. Types
 * whose payload has a known size but no meaning here are kept as `Raw` with their type byte, and
 * each list keeps the end byte it had, so `write_list` reproduces what was read. Keys compare
 * without regard to ASCII case.
 */
#include "formats/vdf.hpp"

#include "app/text.hpp"

namespace vdf {

namespace {

// Type bytes of entries.
constexpr uint8_t kNested = 0x00;
constexpr uint8_t kStr = 0x01;
constexpr uint8_t kInt32 = 0x02;
constexpr uint8_t kWideStr = 0x05;

// Steam's own files nest three levels; the cap only keeps a hostile file from
// exhausting the stack.
constexpr int kMaxDepth = 64;

Bytes as_bytes(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Only A–Z are folded; every other byte, including UTF-8 bytes, must match exactly.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns the first match without regard to ASCII case, the same rule `List::set` and `get_str`
// use.
std::vector<Entry>::iterator find(std::vector<Entry>& entries, std::string_view key) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (same_key(it->key, key))
            return it;
    }
    return entries.end();
}

// Puts back the terminators the reader stripped: one NUL after a string and two zero bytes after a
// wide string; integers go out little-endian, and raw payloads go out unchanged.
struct Writer {
    std::string& out;

    void operator()(const Nested& v) { write_list(out, v.list); }
    void operator()(const Str& v) {
        out += v.bytes;
        out += '\0';
    }
    void operator()(const Int32& v) {
        const auto u = static_cast<uint32_t>(v.value);
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((u >> shift) & 0xFF);
    }
    void operator()(const Raw& v) { out += v.bytes; }
    void operator()(const WideStr& v) {
        out += v.bytes;
        out.append(2, '\0');
    }
};

// A `Raw` value writes the type byte it was read with, so 0x03 to 0x0A round-trip.
struct TypeByte {
    uint8_t operator()(const Nested&) const { return kNested; }
    uint8_t operator()(const Str&) const { return kStr; }
    uint8_t operator()(const Int32&) const { return kInt32; }
    uint8_t operator()(const Raw& v) const { return v.type; }
    uint8_t operator()(const WideStr&) const { return kWideStr; }
};

} // namespace

// "AppID" and "appid" match; keys of different lengths never do.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::optional<std::string> List::get_str(std::string_view key) const {
    for (const auto& entry : entries) {
        if (!same_key(entry.key, key))
            continue;
        // Only the first match counts, even when it is not a string.
        const auto* str = std::get_if<Str>(&entry.value);
        if (!str)
            return std::nullopt;
        return lossy_utf8(str->bytes);
    }
    return std::nullopt;
}

// A match keeps its stored spelling and position and takes only the new value; an unknown key is
// appended at the end.
void List::set(std::string_view key, Value value) {
    const auto it = find(entries, key);
    if (it == entries.end()) {
        entries.push_back({Bytes(key), std::move(value)});
        return;
    }
    it->value = std::move(value);
}

// The end byte counts, so two lists differing only in their terminator, or in having none, are
// unequal.
bool List::operator==(const List& other) const {
    return entries == other.entries && end == other.end;
}

std::unexpected<std::string> Reader::fault(std::string_view what) const {
    return fail("binary VDF: " + std::string(what) + " at byte " + std::to_string(position()));
}

Result<Bytes> Reader::cstr() {
    const auto bytes = m_in.until(0);
    if (!bytes)
        return fault("unterminated string");
    return as_bytes(*bytes);
}

Result<Bytes> Reader::fixed(size_t n) {
    const auto bytes = m_in.bytes(n);
    if (!bytes)
        return fault("unexpected end");
    return as_bytes(*bytes);
}

// Reads two-byte units until an all-zero unit; the terminator is not kept, and a lone trailing
// byte fails as an unexpected end.
Result<Bytes> Reader::wide() {
    Bytes out;
    for (;;) {
        const auto unit = m_in.bytes(2);
        if (!unit)
            return fault("unexpected end");
        if ((*unit)[0] == 0 && (*unit)[1] == 0)
            return out;
        out += as_bytes(*unit);
    }
}

Result<Value> Reader::payload(uint8_t type, int depth) {
    switch (type) {
    case kNested:
        // A nested list is one level deeper than the list holding this entry, which is how
        // `kMaxDepth` bounds the recursion.
        return Nested{TRY(list(depth + 1, Level::Inner))};
    case kStr:
        return Str{TRY(cstr())};
    case kInt32: {
        const auto value = m_in.u32le();
        if (!value)
            return fault("unexpected end");
        return Int32{static_cast<int32_t>(*value)};
    }
    // These types are kept only by payload size: 4 bytes for 0x03, 0x04 and 0x06, 8 bytes for 0x07
    // and 0x0A.
    case 0x03:
    case 0x04:
    case 0x06:
        return Raw{type, TRY(fixed(4))};
    case 0x07:
    case 0x0A:
        return Raw{type, TRY(fixed(8))};
    case kWideStr:
        return WideStr{TRY(wide())};
    default: {
        constexpr char kHex[] = "0123456789abcdef";
        // The type is shown as two lower-case hex digits, for example "unknown type 0x0b".
        return fault(std::string("unknown type 0x") + kHex[type >> 4] + kHex[type & 0x0F]);
    }
    }
}

Result<List> Reader::list(int depth, Level level) {
    if (depth > kMaxDepth)
        return fault("nested too deep");
    List out;
    // Empty input gives an empty outermost list with no end byte; an inner list that runs out of
    // data fails instead.
    if (level == Level::Outermost && at_end())
        return out;
    for (;;) {
        const auto type = m_in.u8();
        if (!type)
            return fault("unexpected end");
        if (*type == kEnd || *type == kEndAlt) {
            out.end = *type;
            return out;
        }
        // `m_entries` counts across the whole parse, so the limit bounds the entire tree rather
        // than each list.
        if (++m_entries > kMaxEntries)
            return fault("more than " + std::to_string(kMaxEntries) + " entries");
        Bytes key = TRY(cstr());
        Value value = TRY(payload(*type, depth));
        out.entries.push_back({std::move(key), std::move(value)});
        // The outermost list may stop where the data stops, without an end byte.
        if (level == Level::Outermost && at_end())
            return out;
    }
}

Result<List> parse(std::span<const uint8_t> bytes) {
    Reader reader(bytes);
    List list = TRY(reader.list(0, Level::Outermost));
    // Bytes left after the outermost list's end byte are refused rather than ignored.
    if (!reader.at_end())
        return fail("binary VDF: data after the end at byte " + std::to_string(reader.position()));
    return list;
}

void write_list(std::string& out, const List& list) {
    for (const auto& entry : list.entries) {
        out += static_cast<char>(std::visit(TypeByte{}, entry.value));
        out += entry.key;
        out += '\0';
        std::visit(Writer{out}, entry.value);
    }
    // An outermost list read without an end byte writes back without one, so its bytes come out
    // the same.
    if (list.end)
        out += static_cast<char>(*list.end);
}

} // namespace vdf
