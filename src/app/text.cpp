/*
 * Converts, checks, splits and quotes text for the rest of the program. The helper utf8_sequence
 * measures one UTF-8 sequence at a time: lossy_utf8 uses it to replace bad bytes with U+FFFD,
 * valid_utf8 uses it to reject them, and path_text uses it to turn native paths into text that can
 * be shown. The quoting helpers serve three readers: a POSIX shell, desktop entry files and
 * messages. For desktop entries, exec_quote applies the Exec rules first and desktop_string's
 * escaping on top. parse_decimal checks the number's form itself before a classic-locale stream
 * converts it.
 */
#include "app/text.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>
#include <system_error>

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is
// invalid; `bad` gets the length of the maximal invalid prefix, which is
// replaced by one U+FFFD.
size_t utf8_sequence(std::string_view s, size_t& bad) {
    // The caller must pass a non-empty view, since s[0] is read without a check; both callers loop
    // only while their view is non-empty.
    const auto b0 = static_cast<unsigned char>(s[0]);
    // bad starts at 1, so an invalid lead byte is replaced on its own; it grows by one for each
    // continuation byte that is accepted.
    bad = 1;
    if (b0 < 0x80)
        return 1;
    size_t need;
    // lo and hi bound only the first continuation byte; the narrowed ranges below reject overlong
    // forms, surrogates and code points above U+10FFFF, e.g. E0 80 80 fails because 0x80 is below
    // 0xA0.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // Bytes 80..C1 and F5..FF never start a sequence; bad stays 1.
        return 0;
    }
    for (size_t i = 1; i <= need; ++i) {
        // A sequence cut off by the end of the input is invalid, and bad covers the lead and the
        // continuations seen so far, so the truncated tail becomes one U+FFFD.
        if (i >= s.size())
            return 0;
        const auto b = static_cast<unsigned char>(s[i]);
        const unsigned char min = i == 1 ? lo : 0x80;
        const unsigned char max = i == 1 ? hi : 0xBF;
        if (b < min || b > max)
            return 0;
        // Example: F0 9F 41 accepts 9F (bad becomes 2) and then rejects 41, so F0 9F become one
        // U+FFFD and 41 is decoded next.
        bad = i + 1;
    }
    return need + 1;
}

} // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    // Each replacement makes the output longer than the input, because one invalid byte becomes
    // three.
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t bad = 1;
        const size_t n = utf8_sequence(bytes, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skips the whole invalid prefix, so a broken multi-byte sequence yields one
            // replacement rather than one per byte.
            bytes.remove_prefix(bad);
            continue;
        }
        out.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    return out;
}

bool valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t bad = 1;
        const size_t n = utf8_sequence(bytes, bad);
        if (n == 0)
            return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string path_text(const std::filesystem::path& path) {
    // The native bytes are taken as they are, with no locale conversion, and anything that isn't
    // UTF-8 is replaced.
    return lossy_utf8(path.native());
}

std::string_view cut_utf8(std::string_view text, size_t max_bytes) {
    // The read of text[n] below is in range only because text is longer than max_bytes at this
    // point.
    if (text.size() <= max_bytes)
        return text;
    // If text[max_bytes] starts a character, nothing is removed; for "aé" (61 C3 A9) cut at 2,
    // text[2] is the continuation A9, so n backs off to 1 and "a" is returned.
    size_t n = max_bytes;
    // Back off over continuation bytes to the start of the character cut.
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    // n can reach 0, which gives an empty view when the first character is longer than max_bytes.
    return text.substr(0, n);
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    // Only ASCII white space is trimmed; empty or all-space text gives an empty view.
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    // find_last_not_of cannot fail here, because text[first] is not a space.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

namespace {

bool is_white_space(char32_t c) {
    // The Unicode White_Space set, including NEL, no-break spaces, U+2000..U+200A and the line and
    // paragraph separators.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

bool has_unicode_space(std::string_view text) {
    size_t i = 0;
    // Decodes by lead byte alone without checking continuation bytes, which relies on the stated
    // precondition that the text is valid UTF-8.
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        char32_t c = b0;
        size_t len = 1;
        // The lead byte's payload bits: 3 for four-byte, 4 for three-byte and 5 for two-byte
        // sequences. Example: E2 80 AF gives 2, then 0x80, then 0x202F, the narrow no-break space,
        // so the function returns true.
        if (b0 >= 0xF0) {
            c = b0 & 0x07;
            len = 4;
        } else if (b0 >= 0xE0) {
            c = b0 & 0x0F;
            len = 3;
        } else if (b0 >= 0xC0) {
            c = b0 & 0x1F;
            len = 2;
        }
        // The i + k bound keeps a truncated final sequence from reading past the end.
        for (size_t k = 1; k < len && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (is_white_space(c))
            return true;
        i += len;
    }
    return false;
}

std::string file_error(const std::filesystem::path& path, const std::error_code& error) {
    return path_text(path) + ": " + error.message();
}

std::string file_error(const std::filesystem::path& path, int errno_value) {
    return path_text(path) + ": " + std::strerror(errno_value);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        // Each round emits the text before the next separator, and when none is left the remainder
        // is the last piece, so empty text gives one empty piece and "a," gives "a" and "".
        const size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + 1);
    }
}

std::vector<std::string_view> split_lines(std::string_view text) {
    // Only one trailing line feed is dropped: "a\n" gives one line, "a\n\n" gives "a" and "". A
    // carriage return before a feed stays in its line.
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    // Empty text, or a lone line feed, gives no lines instead of split's single empty piece.
    if (text.empty())
        return {};
    return split(text, '\n');
}

std::string shell_quote(std::string_view text) {
    // Text made only of letters, digits and -_./:,=+ means nothing special to the shell and is
    // left bare; empty text is quoted so it still counts as an argument.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-_./:,=+").find(c) != std::string_view::npos;
    });
    if (plain)
        return std::string(text);
    // Inside single quotes only the quote itself is special; it is written as close quote, escaped
    // quote, reopen, so it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string desktop_string(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        // Readers drop the spaces around a value, so those two are escaped.
        else if (c == ' ' && (i == 0 || i + 1 == text.size()))
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string exec_quote(std::string_view text) {
    // The Exec level first: in double quotes, with the four characters the
    // format reserves there escaped, and "%" doubled so it is no field code.
    std::string quoted = "\"";
    // Example: a$b% becomes "a\$b%%" at the Exec level, and desktop_string then doubles the
    // backslash.
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    // Readers undo the string level before they split the command line.
    return desktop_string(quoted);
}

namespace {

// Skips ASCII digits from `at`; gives how many there were.
size_t skip_digits(std::string_view text, size_t& at) {
    const size_t first = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    return at - first;
}

bool decimal_form(std::string_view text) {
    size_t at = 0;
    // The accepted form is -?digits[.digits][(e|E)[+-]digits] with at least one mantissa digit
    // counted across both parts, so ".5" and "5." pass while "+5", ".", "1e" and " 1" fail.
    if (at < text.size() && text[at] == '-')
        ++at;
    size_t digits = skip_digits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits += skip_digits(text, at);
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (skip_digits(text, at) == 0)
            return false;
    }
    return at == text.size();
}

} // namespace

std::optional<double> parse_decimal(std::string_view text) {
    if (!decimal_form(text))
        return std::nullopt;
    // The classic locale, whatever the process's locale says the decimal
    // separator is (the window toolkit may set it from the environment).
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // An overflowing value such as 1e999 is rejected here, either through the stream's failbit or
    // through the finiteness check.
    if (in.fail() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string in_quotes(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // The byte is compared unsigned so that UTF-8 bytes of 0x80 and above are not taken as
        // negative; they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[16];
                std::snprintf(escape, sizeof escape, "\\u{%x}", byte);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}
