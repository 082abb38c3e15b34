/*
 * Builds the trophy list of an installed game from its TROPHY.TRP package. find_package picks the
 * package, and read_file loads it whole. trp_entries cuts it into named entries that are spans
 * into that loaded string, so the string must outlive every entry and every view taken from them.
 * The language's text file is parsed with plain string searches: pieces_after splits it at each
 * trophy tag, and tag, attr and unescape pick out the fields. Unlock times come from a separate
 * record under the game data root, and icons are attached as base64 data URLs within per-icon and
 * total byte budgets.
 */
#include "content/trophies.hpp"

#include "app/byte_reader.hpp"
#include "app/encoding.hpp"
#include "app/files.hpp"
#include "app/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace trophies {

namespace {

constexpr std::array<uint8_t, 4> kMagic{0xDC, 0xA2, 0x4D, 0x00};
// The header is 64 bytes, and the entry table starts right after it.
constexpr size_t kHeaderSize = 64;
constexpr size_t kEntryFields = 48; // name (32), data start (8), data length (8)
// Caps the table read, so a header claiming billions of entries costs at most 4096 row reads.
constexpr uint64_t kMaxEntries = 4096;
constexpr std::string_view kNoText = "TROPHY.TRP has no TROP.SFM";
// What is kept of a package, bounded so that a small hostile file can't
// become a huge answer: real games have a few dozen trophies with icons of a
// few tens of kilobytes, in a package of a few megabytes.
constexpr uint64_t kMaxPackageBytes = 64u << 20;
constexpr uint64_t kMaxRecordBytes = 1u << 20;
constexpr size_t kMaxTrophies = 512;
constexpr size_t kMaxNameBytes = 256;
constexpr size_t kMaxDetailBytes = 1024;
// One icon may take 512 KiB and all icons together 16 MiB, so at least 32 full-size icons fit
// before the budget turns icons away.
constexpr size_t kMaxIconBytes = 512u << 10;
constexpr size_t kIconBudget = 16u << 20;

// Reads bytes most significant first: {0x00, 0x00, 0x01, 0x02} gives 258. Callers pass 4 or 8
// bytes, which fit the 64-bit value.
uint64_t big_endian(std::span<const uint8_t> bytes) {
    uint64_t value = 0;
    for (uint8_t b : bytes)
        value = (value << 8) | b;
    return value;
}

// Folds only A–Z, so names match case-insensitively in ASCII; the four-iterator equal also makes
// texts of different lengths unequal.
bool ascii_iequal(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Returns the first entry whose name matches, ignoring ASCII case. The pointer is into `entries`
// and is valid only while that vector is.
const TrpEntry* find_entry(const std::vector<TrpEntry>& entries, std::string_view name) {
    for (const auto& entry : entries) {
        if (ascii_iequal(entry.name, name))
            return &entry;
    }
    return nullptr;
}

// A view over the same bytes with no copy, valid only while those bytes are.
std::string_view as_text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The pieces after each occurrence of `separator`, without the text before the first.
std::vector<std::string_view> pieces_after(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    size_t pos = text.find(separator);
    while (pos != std::string_view::npos) {
        const size_t start = pos + separator.size();
        pos = text.find(separator, start);
        pieces.push_back(text.substr(start, pos == std::string_view::npos ? pos : pos - start));
    }
    return pieces;
}

// An optional "+" and decimal digits that fit 32 bits unsigned.
std::optional<uint32_t> trophy_id(std::string_view text) {
    // "+07" gives 7. "-1", "" and "1e3" fail the digit check, and "4294967296" fails in from_chars
    // as out of range.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The package in the first candidate TROPDIR that holds one, and its set folder's name.
std::optional<std::pair<fs::path, std::string>> find_package(const fs::path& vfs) {
    // The disc layout's TROPDIR is tried first, then each installed game folder's, in the order
    // the directory listing gives.
    std::vector<fs::path> candidates{vfs / "PS3_GAME" / "TROPDIR"};
    std::error_code ec;
    fs::directory_iterator games(vfs / "dev_hdd0" / "game", ec), end;
    for (; !ec && games != end; games.increment(ec))
        candidates.push_back(games->path() / "TROPDIR");
    for (const auto& candidate : candidates) {
        std::error_code list_ec;
        fs::directory_iterator it(candidate, list_ec);
        for (; !list_ec && it != end; it.increment(list_ec)) {
            // The first subfolder holding a TROPHY.TRP wins; unreadable folders are passed over.
            const fs::path package = it->path() / "TROPHY.TRP";
            if (is_file(package))
                return std::pair{package, path_text(it->path().filename())};
        }
    }
    return std::nullopt;
}

std::string comm_id_of(std::string folder) {
    // Strips every trailing "_00", so "ABC_00_00" gives "ABC".
    while (folder.ends_with("_00"))
        folder.resize(folder.size() - 3);
    return folder;
}

std::vector<std::pair<uint32_t, uint64_t>> unlock_times(const fs::path& record) {
    // A failed read gives no unlock times rather than failing the whole list.
    const auto text = read_file(record, kMaxRecordBytes);
    if (!text)
        return {};
    return unlock_record(*text);
}

std::string picture_name(uint32_t id) {
    // Pads ids to three digits: 7 gives "TROP007.PNG", and 1234 gives "TROP1234.PNG".
    std::string digits = std::to_string(id);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return "TROP" + digits + ".PNG";
}

} // namespace

Json to_json(const Trophy& trophy) {
    return Json{{"id", trophy.id},         {"grade", trophy.grade},
                {"name", trophy.name},     {"detail", trophy.detail},
                {"hidden", trophy.hidden}, {"unlockedAt", trophy.unlockedAt},
                {"icon", trophy.icon}};
}

Json to_json(const TrophyList& list) {
    Json items = Json::array();
    for (const auto& trophy : list.trophies)
        items.push_back(to_json(trophy));
    return Json{{"commId", list.commId}, {"title", list.title}, {"trophies", std::move(items)}};
}

std::vector<TrpEntry> trp_entries(std::span<const uint8_t> package) {
    std::vector<TrpEntry> entries;
    ByteReader reader(package);
    const auto magic = reader.at(0, kMagic.size());
    const auto count_bytes = reader.at(16, 4);
    const auto size_bytes = reader.at(20, 4);
    // The header must be at least 64 bytes and start with kMagic. count_bytes and size_bytes are
    // used only past this check, where offsets 16–23 are known to lie inside the package.
    if (package.size() < kHeaderSize || !magic ||
        !std::equal(magic->begin(), magic->end(), kMagic.begin()))
        return entries;
    const uint64_t count = std::min<uint64_t>(big_endian(*count_bytes), kMaxEntries);
    // Rows may be wider than the 48 bytes read from them; stepping by entry_size skips the rest of
    // each row.
    const uint64_t entry_size = big_endian(*size_bytes);
    if (entry_size < kEntryFields)
        return entries;
    for (uint64_t i = 0; i < count; ++i) {
        // count ≤ 4096 and entry_size < 2^32, so the offset cannot overflow.
        const uint64_t offset = kHeaderSize + i * entry_size;
        const auto fields = reader.at(offset, kEntryFields);
        // A row running past the package ends the table. A row whose data falls outside the
        // package is skipped, and later rows are still read.
        if (!fields)
            break;
        const auto name_bytes = fields->first(32);
        // The name runs to the first NUL within its 32 bytes, or takes all 32 when there is none.
        const auto name_end = std::find(name_bytes.begin(), name_bytes.end(), uint8_t{0});
        const uint64_t start = big_endian(fields->subspan(32, 8));
        const uint64_t length = big_endian(fields->subspan(40, 8));
        const auto data = reader.at(start, length);
        if (!data)
            continue;
        entries.push_back({std::string(name_bytes.begin(), name_end), *data});
    }
    return entries;
}

std::string_view text_file_for(std::string_view lang) {
    static constexpr std::pair<std::string_view, std::string_view> kFiles[] = {
        {"ja", "TROP_00.SFM"}, {"fr", "TROP_02.SFM"}, {"es", "TROP_03.SFM"}, {"de", "TROP_04.SFM"},
        {"it", "TROP_05.SFM"}, {"nl", "TROP_06.SFM"}, {"pt", "TROP_07.SFM"}, {"ru", "TROP_08.SFM"},
        {"ko", "TROP_09.SFM"}, {"zh", "TROP_11.SFM"}, {"fi", "TROP_12.SFM"}, {"sv", "TROP_13.SFM"},
        {"da", "TROP_14.SFM"}, {"no", "TROP_15.SFM"}, {"pl", "TROP_16.SFM"},
    };
    // Only the first two characters count, and case matters: "de-DE" gives TROP_04.SFM, while "DE"
    // or an unknown code gives TROP.SFM.
    const std::string_view prefix = lang.substr(0, 2);
    for (const auto& [code, file] : kFiles) {
        if (prefix == code)
            return file;
    }
    return "TROP.SFM";
}

std::optional<std::string_view> tag(std::string_view text, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    // Only the first opening tag is used. The close is searched after its content, so an earlier
    // stray close tag is ignored.
    const size_t start = text.find(open);
    if (start == std::string_view::npos)
        return std::nullopt;
    const size_t content = start + open.size();
    const size_t stop = text.find(close, content);
    if (stop == std::string_view::npos)
        return std::nullopt;
    return text.substr(content, stop - content);
}

std::optional<std::string_view> attr(std::string_view text, std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    // Takes the first `name="` anywhere in the text; the value runs to the next double quote, with
    // no escaping.
    const size_t start = text.find(key);
    if (start == std::string_view::npos)
        return std::nullopt;
    const size_t value = start + key.size();
    const size_t stop = text.find('"', value);
    if (stop == std::string_view::npos)
        return std::nullopt;
    return text.substr(value, stop - value);
}

std::string unescape(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    // One pass: what a reference turns into is never read again, which is
    // what replacing "&amp;" last gives, in time linear in the text.
    std::string out;
    out.reserve(text.size());
    // "&amp;lt;" becomes "&lt;", not "<", because scanning resumes after the replaced reference.
    // An unknown reference such as "&nbsp;" is copied as it is.
    for (size_t i = 0; i < text.size();) {
        const auto* match =
            std::find_if(std::begin(kReferences), std::end(kReferences),
                         [&](const auto& r) { return text.substr(i).starts_with(r.first); });
        if (match == std::end(kReferences)) {
            out += text[i++];
            continue;
        }
        out += match->second;
        i += match->first.size();
    }
    return out;
}

// "id" : 12, gives 12: white space is allowed on both sides of the colon, and the digits end at
// the first non-digit. A missing colon, no digits, or a value over 64 bits gives nothing.
std::optional<uint64_t> parse_unlocked(std::string_view piece, std::string_view name) {
    const std::string key = "\"" + std::string(name) + "\"";
    size_t pos = piece.find(key);
    if (pos == std::string_view::npos)
        return std::nullopt;
    pos += key.size();
    while (pos < piece.size() && is_space(piece[pos]))
        ++pos;
    if (pos >= piece.size() || piece[pos] != ':')
        return std::nullopt;
    ++pos;
    while (pos < piece.size() && is_space(piece[pos]))
        ++pos;
    size_t end = pos;
    while (end < piece.size() && piece[end] >= '0' && piece[end] <= '9')
        ++end;
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(piece.data() + pos, piece.data() + end, value);
    if (end == pos || ec != std::errc() || ptr != piece.data() + end)
        return std::nullopt;
    return value;
}

std::vector<std::pair<uint32_t, uint64_t>> unlock_record(std::string_view text) {
    std::vector<std::pair<uint32_t, uint64_t>> pairs;
    // Text that isn't valid UTF-8 gives no pairs at all.
    if (!valid_utf8(text))
        return pairs;
    // The record's outer object (or list) is the first piece; each unlock
    // object follows its own "{".
    const auto pieces = pieces_after(text, "{");
    // Starts at 1 because piece 0 is the outer object. A piece lacking either member adds no pair,
    // and duplicate ids are all kept in file order.
    for (size_t i = 1; i < pieces.size(); ++i) {
        const auto id = parse_unlocked(pieces[i], "id");
        const auto timestamp = parse_unlocked(pieces[i], "timestamp");
        if (id && timestamp)
            pairs.emplace_back(static_cast<uint32_t>(*id), *timestamp);
    }
    return pairs;
}

TrophyList parse_text(std::string_view text) {
    TrophyList list;
    list.title = cut_utf8(unescape(tag(text, "title-name").value_or("")), kMaxNameBytes);
    // Each piece runs from one "<trophy " to the next, so a trophy's fields are never read from
    // the one after it.
    for (const std::string_view piece : pieces_after(text, "<trophy ")) {
        // At most 512 trophies are kept; pieces without a valid id are skipped and don't count
        // toward the limit.
        if (list.trophies.size() == kMaxTrophies)
            break;
        // Attributes are read only from the opening tag, up to its ">". Name and detail come from
        // the body up to "</trophy>", or from the rest of the piece when that close is absent.
        const std::string_view head = piece.substr(0, piece.find('>'));
        const std::string_view body = piece.substr(0, piece.find("</trophy>"));
        const auto id = trophy_id(attr(head, "id").value_or(""));
        if (!id)
            continue;
        Trophy trophy;
        trophy.id = *id;
        trophy.grade = cut_utf8(attr(head, "ttype").value_or(""), kMaxNameBytes);
        // Only the exact value "yes" hides a trophy.
        trophy.hidden = attr(head, "hidden") == std::optional<std::string_view>("yes");
        trophy.name = cut_utf8(unescape(tag(body, "name").value_or("")), kMaxNameBytes);
        trophy.detail = cut_utf8(unescape(tag(body, "detail").value_or("")), kMaxDetailBytes);
        list.trophies.push_back(std::move(trophy));
    }
    return list;
}

Result<TrophyList> list(const fs::path& vfs, const std::optional<fs::path>& gamedata,
                        std::string_view lang) {
    const auto found = find_package(vfs);
    if (!found)
        return fail("no TROPHY.TRP in the installed game");
    const auto& [package_path, folder] = *found;
    // This string holds every byte the entries view, and it lives until list returns.
    const std::string package = TRY(read_file(package_path, kMaxPackageBytes));
    const auto entries = trp_entries(byte_span(package));
    // The language's text file, or else the default TROP.SFM.
    const TrpEntry* text = find_entry(entries, text_file_for(lang));
    if (text == nullptr)
        text = find_entry(entries, "TROP.SFM");
    if (text == nullptr)
        return fail(std::string(kNoText));

    // The text goes through lossy_utf8 first, and the parse reads that result.
    TrophyList result = parse_text(lossy_utf8(as_text(text->data)));
    result.commId = comm_id_of(folder);
    // The record is named by the comm id: <gamedata>/trophies/<commId>.json.
    const auto unlocks = gamedata ? unlock_times(*gamedata / "trophies" / (result.commId + ".json"))
                                  : std::vector<std::pair<uint32_t, uint64_t>>{};
    size_t icon_bytes = 0;
    for (auto& trophy : result.trophies) {
        // The first recorded pair with the trophy's id sets unlockedAt; without one it stays 0.
        const auto unlock = std::find_if(unlocks.begin(), unlocks.end(),
                                         [&](const auto& pair) { return pair.first == trophy.id; });
        if (unlock != unlocks.end())
            trophy.unlockedAt = unlock->second;
        const TrpEntry* picture = find_entry(entries, picture_name(trophy.id));
        // Written as size > budget − used so the sum can't overflow, since icon_bytes never
        // exceeds kIconBudget. With 15.8 MiB used, a 300 KiB icon is skipped, while a later 100
        // KiB one still fits.
        if (picture == nullptr || picture->data.size() > kMaxIconBytes ||
            picture->data.size() > kIconBudget - icon_bytes)
            continue;
        icon_bytes += picture->data.size();
        trophy.icon = "data:image/png;base64," + base64(picture->data);
    }
    return result;
}

} // namespace trophies
