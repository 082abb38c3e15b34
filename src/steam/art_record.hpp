#pragma once
// What the launcher wrote into an account's artwork folder: each file's name
// and the SHA-256 of the bytes written. A file of one of our names that is
// not in the record, or whose bytes changed since, is the player's own and
// is never replaced or deleted.
#include "app/result.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace steam {

/// The record's file name in the artwork folder (hidden; Steam looks only
/// at pictures named after appids).
inline constexpr std::string_view kArtRecordName = ".vesperun1-art.sha256";

/// File name → the SHA-256 digests (lower-case hex) of the bytes the file
/// may hold as the launcher wrote it: one, or while a write is under way the
/// old and the new, so a write cut short leaves the file provably ours.
using ArtRecord = std::map<std::string, std::vector<std::string>>;

/// The SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

/// The record's text: one "DIGEST  NAME" line per digest, sorted by name (the
/// form `sha256sum` prints and checks).
std::string art_record_text(const ArtRecord& record);
/// The record in that text; none when any line does not read, since then it
/// proves nothing.
std::optional<ArtRecord> parse_art_record(std::string_view text);

/// The folder's record: empty when there is none, none when it is there but
/// cannot be read or does not parse.
std::optional<ArtRecord> read_art_record(const std::filesystem::path& grid);
/// Puts the record in place atomically; an empty record deletes the file.
Result<void> write_art_record(const std::filesystem::path& grid, const ArtRecord& record);

enum class Owner {
    Nobody, ///< no file of that name
    Us,     ///< a plain file whose bytes are the ones the record holds
    Player, ///< anything else: not recorded, changed since, a link, unreadable
};
/// Who the file `name` in the artwork folder belongs to.
Owner owner(const std::filesystem::path& grid, const std::string& name, const ArtRecord& record);

} // namespace steam
