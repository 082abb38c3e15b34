#pragma once
// Hand-made binary VDF pieces, as other tools write Steam's shortcut lists.
#include <string>
#include <string_view>

namespace steam_fixtures {

using namespace std::string_literals;

inline std::string str(std::string_view key, std::string_view value) {
    return "\x01"s + std::string(key) + '\0' + std::string(value) + '\0';
}

inline std::string i32(std::string_view key, uint32_t v) {
    std::string out = "\x02"s + std::string(key) + '\0';
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
    return out;
}

/// A nested list: type 0x00, key, body, end 0x08.
inline std::string nested(std::string_view key, std::string_view body) {
    return "\x00"s + std::string(key) + '\0' + std::string(body) + '\x08';
}

/// A whole file: the "shortcuts" list and the outermost end byte.
inline std::string list_file(std::string_view shortcuts) {
    return nested("shortcuts", shortcuts) + '\x08';
}

/// Another tool's shortcut: its own keys, a raw 8-byte value and a wide string.
inline std::string foreign(std::string_view key, std::string_view name) {
    return nested(key, str("AppName", name) + str("exe", "\"/usr/bin/" + std::string(name) + "\"") +
                           str("LaunchOptions", "-x") + "\x07LastPlayTime\0\1\2\3\4\5\6\7\x08"s +
                           "\x05wide\0h\0i\0\0\0"s + nested("tags", str("0", "fav")));
}

} // namespace steam_fixtures
