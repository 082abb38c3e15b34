#include "app/json.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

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
        return 4 * kMiB;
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

std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json();
}
