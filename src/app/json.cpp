#include "app/json.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// The deepest nesting of arrays and objects, counted outside strings; stops
// counting once past `limit`.
size_t nesting_depth(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

} // namespace

uint64_t json_size_limit(JsonKind kind) {
    switch (kind) {
    case JsonKind::Settings:
    case JsonKind::InstallRecord:
        return 1 * kMiB;
    case JsonKind::BackupRecord:
        // About a hundred bytes a file: room for saves of a few hundred thousand files.
        return 32 * kMiB;
    case JsonKind::Triage:
    case JsonKind::ProgramOutput:
        return 16 * kMiB;
    case JsonKind::Call:
        return 32 * kMiB;
    }
    return 1 * kMiB;
}

std::string json_error_text(const std::exception& e) {
    const std::string what = e.what();
    const size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

Result<Json> parse_json(std::string_view text, JsonKind kind, const JsonWatch& watch) {
    const uint64_t limit = json_size_limit(kind);
    if (text.size() > limit)
        return fail("larger than " + std::to_string(limit) + " bytes");
    if (nesting_depth(text, kMaxJsonDepth) > kMaxJsonDepth)
        return fail("nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    try {
        return watch ? Json::parse(text, watch) : Json::parse(text);
    } catch (const Json::exception& e) {
        return fail(json_error_text(e));
    }
}

Result<Json> read_json_file(const std::filesystem::path& path, JsonKind kind) {
    const std::string text = TRY(read_file(path, json_size_limit(kind)));
    auto json = parse_json(text, kind);
    if (!json)
        return fail(path_text(path) + ": " + json.error());
    return json;
}

namespace {

std::string library_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool plain_byte(char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// Whether any of the eight bytes is not plain, all at once: below 0x20, 0x7F
// or above, a quote or a backslash.
bool word_has_special(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    const auto has_zero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    const bool below_space = ((w - kOnes * 0x20) & ~w & kHighs) != 0;
    return below_space || (w & kHighs) != 0 || has_zero(w ^ (kOnes * 0x7F)) ||
           has_zero(w ^ (kOnes * '"')) || has_zero(w ^ (kOnes * '\\'));
}

// Text the library would write between quotes unchanged: printable ASCII
// other than the quote and the backslash. Data URLs are all of that, and are
// megabytes long, so the text is looked at eight bytes at a time.
bool needs_no_escape(std::string_view text) {
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        if (word_has_special(w))
            return false;
    }
    return std::ranges::all_of(text.substr(i), plain_byte);
}

void append_string(std::string& out, const std::string& text) {
    if (!needs_no_escape(text)) {
        out += library_text(Json(text));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// The library's compact text, byte for byte, written into one string: the
// library escapes strings a byte at a time, which costs milliseconds for the
// megabytes of a picture, and is still used for every string that needs it
// and for every number.
void append_text(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            append_string(out, key);
            out += ':';
            append_text(out, member);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first)
                out += ',';
            first = false;
            append_text(out, item);
        }
        out += ']';
        return;
    }
    case Json::value_t::string:
        append_string(out, value.get_ref<const std::string&>());
        return;
    default:
        out += library_text(value);
    }
}

// About the length of the text: the strings' bytes and a little for the rest,
// so that a long answer is written into one allocation.
size_t length_hint(const Json& value) {
    if (value.is_string())
        return value.get_ref<const std::string&>().size() + 2;
    if (!value.is_structured())
        return 8;
    size_t n = 2;
    for (const auto& [key, member] : value.items())
        n += (value.is_object() ? key.size() + 4 : 1) + length_hint(member);
    return n;
}

} // namespace

std::string json_text(const Json& value) {
    std::string out;
    append_json_text(out, value);
    return out;
}

void append_json_text(std::string& out, const Json& value) {
    out.reserve(out.size() + length_hint(value) + 64);
    append_text(out, value);
}

Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json();
}
