#pragma once
// A bounds-checked reader over bytes from outside the program. Every read
// checks `n > remaining()` first, so no length or offset can make it read past
// the buffer; a failed read gives nothing and leaves the position unchanged.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

/// The bytes of a string (as `read_file` gives them) as the span parsers take.
inline std::span<const uint8_t> byte_span(std::string_view bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> data) : m_data(data) {}

    size_t size() const { return m_data.size(); }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_data.size() - m_pos; }
    bool at_end() const { return m_pos == m_data.size(); }

    /// Moves to an absolute position; false (and no move) past the end.
    bool seek(size_t pos) {
        if (pos > m_data.size())
            return false;
        m_pos = pos;
        return true;
    }

    bool skip(size_t n) {
        if (n > remaining())
            return false;
        m_pos += n;
        return true;
    }

    std::optional<std::span<const uint8_t>> bytes(size_t n) {
        if (n > remaining())
            return std::nullopt;
        auto out = m_data.subspan(m_pos, n);
        m_pos += n;
        return out;
    }

    std::optional<uint8_t> u8() { return little<uint8_t>(); }
    std::optional<uint16_t> u16le() { return little<uint16_t>(); }
    std::optional<uint32_t> u32le() { return little<uint32_t>(); }
    std::optional<uint64_t> u64le() { return little<uint64_t>(); }

    /// The bytes before the next `terminator`, which is consumed too; nothing
    /// when the buffer ends first.
    std::optional<std::span<const uint8_t>> until(uint8_t terminator) {
        for (size_t i = m_pos; i < m_data.size(); ++i) {
            if (m_data[i] != terminator)
                continue;
            auto out = m_data.subspan(m_pos, i - m_pos);
            m_pos = i + 1;
            return out;
        }
        return std::nullopt;
    }

    /// A view of `n` bytes at an absolute offset, without moving.
    std::optional<std::span<const uint8_t>> at(size_t offset, size_t n) const {
        if (offset > m_data.size() || n > m_data.size() - offset)
            return std::nullopt;
        return m_data.subspan(offset, n);
    }

  private:
    template <class T> std::optional<T> little() {
        if (sizeof(T) > remaining())
            return std::nullopt;
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<T>(static_cast<T>(m_data[m_pos + i]) << (8 * i));
        m_pos += sizeof(T);
        return value;
    }

    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
};
