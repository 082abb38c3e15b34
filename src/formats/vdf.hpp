#pragma once
// Steam's binary key-value lists (shortcuts.vdf). The reader keeps every value,
// including the kinds the launcher never looks at, so that writing a parsed
// list gives back the bytes that were read.
#include "app/byte_reader.hpp"
#include "app/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vdf {

/// Raw bytes as stored in the file (not necessarily UTF-8, no terminator).
using Bytes = std::string;

inline constexpr uint8_t kEnd = 0x08;
/// The most entries, nested ones included, a file may hold. A shortcut takes
/// about twenty, so tens of thousands of shortcuts fit; the cap keeps a file
/// of tiny entries from taking gigabytes of memory.
inline constexpr size_t kMaxEntries = size_t{1} << 19;
inline constexpr uint8_t kEndAlt = 0x0B;

struct Nested;
struct Str {
    Bytes bytes;
    bool operator==(const Str&) const = default;
};
struct Int32 {
    int32_t value = 0;
    bool operator==(const Int32&) const = default;
};
/// Types 0x03, 0x04, 0x06 (4 bytes) and 0x07, 0x0A (8 bytes), uninterpreted.
struct Raw {
    uint8_t type = 0;
    Bytes bytes;
    bool operator==(const Raw&) const = default;
};
/// UTF-16LE payload without its 2-byte terminator, uninterpreted.
struct WideStr {
    Bytes bytes;
    bool operator==(const WideStr&) const = default;
};
using Value = std::variant<Nested, Str, Int32, Raw, WideStr>;

struct Entry;

struct List {
    std::vector<Entry> entries;
    /// The byte that closed the list (0x08 or 0x0B); none for an outermost list
    /// whose data simply ran out, or a new one.
    std::optional<uint8_t> end;

    /// The text of the first entry whose key matches (`same_key`), when that
    /// entry is a string; lossy UTF-8.
    std::optional<std::string> get_str(std::string_view key) const;
    /// Replaces the value of the first matching entry in place, keeping its key
    /// bytes; appends (key, value) when none matches.
    void set(std::string_view key, Value value);

    bool operator==(const List&) const;
};

struct Nested {
    List list;
    bool operator==(const Nested&) const = default;
};

struct Entry {
    Bytes key;
    Value value;
    bool operator==(const Entry&) const = default;
};

/// Steam's key comparison: equal lengths, ASCII letters compared without case.
bool same_key(std::string_view a, std::string_view b);

/// A whole file; every fault reads "binary VDF: WHAT at byte N". More than
/// kMaxEntries entries is one.
Result<List> parse(std::span<const uint8_t> bytes);

/// Appends the list's entries and its end byte (unless none) to `out`.
void write_list(std::string& out, const List& list);

enum class Level { Outermost, Inner };

/// The parsing cursor.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : m_in(bytes) {}

    /// A NUL-terminated byte string; on failure the position stays where it began.
    Result<Bytes> cstr();
    /// One list; `depth` 0 is the outermost list, which alone may end with the data.
    Result<List> list(int depth, Level level);

    size_t position() const { return m_in.position(); }
    bool at_end() const { return m_in.at_end(); }

  private:
    Result<Value> payload(uint8_t type, int depth);
    Result<Bytes> fixed(size_t n);
    Result<Bytes> wide();
    std::unexpected<std::string> fault(std::string_view what) const;

    ByteReader m_in;
    size_t m_entries = 0;
};

} // namespace vdf
