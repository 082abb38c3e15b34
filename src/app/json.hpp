#pragma once
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// JSON with members kept in the order they were written.
using Json = nlohmann::ordered_json;

/// How deep arrays and objects may nest in any JSON the program reads. Ours
/// nest a few levels; the limit keeps a hostile text from costing a deep
/// recursion anywhere the value goes later (copies, comparisons, dumps).
inline constexpr size_t kMaxJsonDepth = 256;

/// What a JSON text is, which sets how large it may be.
enum class JsonKind {
    Settings,      ///< launcher.json
    InstallRecord, ///< install.json, written by the build script
    BackupRecord,  ///< a backup's backup.json
    Triage,        ///< a report's triage.json, written by the triage script
    Call,          ///< a call from the page: its name and arguments
    ProgramOutput, ///< what a helper program printed
};

/// The most bytes a JSON text of that kind may have.
uint64_t json_size_limit(JsonKind kind);

/// Sees each value as the parser builds it (nlohmann's parser callback).
using JsonWatch = std::function<bool(int depth, Json::parse_event_t event, Json& parsed)>;

/// Parses JSON text of that kind. Beyond the kind's size or nested deeper
/// than kMaxJsonDepth, it is refused before the parser sees it; a parse
/// error is the parser's message without its code prefix.
Result<Json> parse_json(std::string_view text, JsonKind kind, const JsonWatch& watch = nullptr);
/// Reads and parses a JSON file of that kind (through `read_file`, so only a
/// regular file within the size); every error begins with "PATH: ".
Result<Json> read_json_file(const std::filesystem::path& path, JsonKind kind);
/// The parser's message of an exception, without its "[json.exception…] " prefix.
std::string json_error_text(const std::exception& e);
/// Compact JSON text; invalid UTF-8 in strings is replaced, never thrown.
std::string json_text(const Json& value);
/// The same appended to `out`, so a large answer is written once into its
/// final string.
void append_json_text(std::string& out, const Json& value);
/// The text, or JSON null without one.
Json text_or_null(const std::optional<std::string>& text);
