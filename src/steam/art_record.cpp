#include "steam/art_record.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

#include <algorithm>
#include <sodium.h>

namespace fs = std::filesystem;

namespace steam {

namespace {

constexpr size_t kDigestDigits = 64;
constexpr std::string_view kSeparator = "  ";
// A few lines a game; the cap keeps a stray large file from being read whole.
constexpr uint64_t kMaxRecordBytes = 64u << 10;
// The largest artwork file whose bytes are compared: far above what we write.
constexpr uint64_t kMaxArtBytes = 64u << 20;

bool is_digest(std::string_view text) {
    return text.size() == kDigestDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A name that stays inside the folder and on one line.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\n\r\0", 4)) == std::string_view::npos;
}

fs::path record_path(const fs::path& grid) {
    return grid / kArtRecordName;
}

// Whether nothing at all is at the path (not even a dangling link). Standard
// libraries differ in whether they report "not found" as an error as well.
bool nothing_at(const fs::file_status& status) {
    return status.type() == fs::file_type::not_found;
}

} // namespace

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(kDigestDigits);
    for (const unsigned char b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

std::string art_record_text(const ArtRecord& record) {
    std::string out;
    for (const auto& [name, digests] : record) {
        for (const std::string& digest : digests)
            out += digest + std::string(kSeparator) + name + "\n";
    }
    return out;
}

std::optional<ArtRecord> parse_art_record(std::string_view text) {
    ArtRecord record;
    for (const std::string_view line : split_lines(text)) {
        if (line.size() < kDigestDigits + kSeparator.size())
            return std::nullopt;
        const std::string_view digest = line.substr(0, kDigestDigits);
        const std::string_view name = line.substr(kDigestDigits + kSeparator.size());
        if (!is_digest(digest) || line.substr(kDigestDigits, kSeparator.size()) != kSeparator ||
            !is_plain_name(name))
            return std::nullopt;
        record[std::string(name)].emplace_back(digest);
    }
    return record;
}

std::optional<ArtRecord> read_art_record(const fs::path& grid) {
    const fs::path path = record_path(grid);
    std::error_code ec;
    if (nothing_at(fs::symlink_status(path, ec)))
        return ArtRecord{};
    const auto text = read_file(path, kMaxRecordBytes, Links::Refuse);
    if (!text)
        return std::nullopt;
    return parse_art_record(*text);
}

Result<void> write_art_record(const fs::path& grid, const ArtRecord& record) {
    const fs::path path = record_path(grid);
    if (record.empty()) {
        // Only a file can be ours; anything else of that name stays.
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(path, ec)))
            return {};
        if (!fs::remove(path, ec) && ec)
            return fail(file_error(path, ec));
        return {};
    }
    return write_file_atomic(path, grid / (std::string(kArtRecordName) + ".tmp"),
                             art_record_text(record), Durability::Flushed);
}

Owner owner(const fs::path& grid, const std::string& name, const ArtRecord& record) {
    const fs::path file = grid / name;
    std::error_code ec;
    const auto status = fs::symlink_status(file, ec);
    if (nothing_at(status))
        return Owner::Nobody;
    const auto recorded = record.find(name);
    if (!fs::is_regular_file(status) || recorded == record.end())
        return Owner::Player;
    const auto bytes = read_file(file, kMaxArtBytes, Links::Refuse);
    if (!bytes)
        return Owner::Player;
    const auto& digests = recorded->second;
    return std::find(digests.begin(), digests.end(), sha256_hex(*bytes)) != digests.end()
               ? Owner::Us
               : Owner::Player;
}

} // namespace steam
