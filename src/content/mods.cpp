/*
 * Lists texture mod packs, the folders of a mods folder, each with its texture count and
 * description, and builds the comma-separated pack list for the environment. list creates the mods
 * folder if needed and takes at most kMaxPacks folders with valid names. It counts textures with a
 * recursive walk, and one WalkLimit is shared by every pack. Packs are sorted by their lower-cased
 * names. Once the shared limit runs out, the current pack and every later one report partial
 * counts.
 */
#include "content/mods.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <system_error>
#include <wctype.h>

namespace fs = std::filesystem;

std::optional<std::string> env_list(const std::vector<std::string>& mods) {
    std::vector<std::string> kept;
    for (const auto& raw : mods) {
        const std::string name(trim(raw));
        // Empty names, names starting with a dot and names holding a comma or a path separator are
        // dropped, since the output is joined with commas.
        if (name.empty() || name.starts_with('.') ||
            name.find_first_of(",/\\") != std::string::npos)
            continue;
        // Duplicates are removed at their later positions, so b, a, b gives "b,a".
        if (std::find(kept.begin(), kept.end(), name) != kept.end())
            continue;
        kept.push_back(name);
    }
    // With no usable name the result is nullopt rather than an empty string.
    if (kept.empty())
        return std::nullopt;
    std::string out = kept.front();
    for (size_t i = 1; i < kept.size(); ++i)
        out += "," + kept[i];
    return out;
}

namespace mods {

namespace {

// Level 0 is the pack folder; folders up to six levels below it are entered and deeper ones are
// not.
constexpr int kMaxDepth = 6;
constexpr size_t kMaxDescription = 200;
// The description is the first non-blank line; it is looked for in this much
// of info.txt, so a huge one-line file costs no more than a small one.
constexpr uint64_t kInfoPrefix = 64u << 10;
// These bounds apply to one whole listing across all packs, not to each pack separately.
constexpr uint64_t kListingEntries = 200000;
constexpr std::chrono::seconds kListingTime{3};
// Far more packs than anyone enables; each costs a read of its info.txt.
constexpr size_t kMaxPacks = 1000;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool ends_with_png(std::string_view name) {
    if (name.size() < 4)
        return false;
    // Only the last four bytes are lowered, so .PNG and .Png both match.
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".png";
}

bool is_pack_name(std::string_view name) {
    const std::string_view trimmed = trim(name);
    return !trimmed.empty() && !trimmed.starts_with('.') &&
           trimmed.find_first_of(",/\\") == std::string_view::npos;
}

// A UTF-8 locale for towlower; the C locale would only lower ASCII.
locale_t utf8_locale() {
    // Created once and never freed; the names are tried in turn, and the result is 0 when none of
    // them exists.
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(0)))
                return l;
        }
        return locale_t(0);
    }();
    return locale;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Lower-cases valid UTF-8 code point by code point.
std::string unicode_lower(std::string_view text) {
    const locale_t locale = utf8_locale();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length is taken from the lead byte alone, which assumes valid UTF-8, as pack names
        // from path_text are.
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A truncated final sequence is copied unchanged.
        if (len > text.size() - i) {
            out.append(text.substr(i));
            break;
        }
        // 0x7F >> len keeps the lead byte's payload bits: 0x1F for len 2, 0x0F for len 3 and 0x07
        // for len 4.
        char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Without a UTF-8 locale only ASCII letters are lowered.
        if (locale != locale_t(0))
            cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), locale));
        else if (cp < 0x80)
            cp = static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
        append_utf8(out, cp);
        i += len;
    }
    return out;
}

std::string description_of(const fs::path& info) {
    // Only the first kInfoPrefix bytes are read; a missing file gives an empty description.
    const auto prefix = read_file_prefix(info, kInfoPrefix);
    if (!prefix)
        return {};
    std::string_view rest = *prefix;
    while (!rest.empty()) {
        const size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        // Drops the carriage return of CRLF line endings.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string_view text = trim(line);
        if (text.empty())
            continue;
        // Cut by characters, not bytes, so a multi-byte character stays whole.
        const std::string decoded = lossy_utf8(text);
        // Each round steps past one lead byte and its continuation bytes, so a 300-character line
        // stops after 200 characters, whatever their byte lengths.
        size_t chars = 0, end = 0;
        while (end < decoded.size() && chars < kMaxDescription) {
            ++end;
            while (end < decoded.size() &&
                   (static_cast<unsigned char>(decoded[end]) & 0xC0) == 0x80)
                ++end;
            ++chars;
        }
        return decoded.substr(0, end);
    }
    return {};
}

// Whether a link found in a pack names a regular file inside the pack.
bool texture_link(const fs::path& pack, const fs::path& link) {
    std::error_code ec;
    // canonical resolves every link and every "..", so a chain of links is judged by its final
    // target.
    const fs::path target = fs::canonical(link, ec);
    if (ec || !fs::is_regular_file(target, ec))
        return false;
    const fs::path root = fs::canonical(pack, ec);
    if (ec)
        return false;
    // The target is inside the pack when the canonical pack path is a component-wise prefix of it;
    // comparing components keeps /mods/a from matching /mods/ab/x.
    const auto [root_end, _] =
        std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return root_end == root.end();
}

} // namespace

Json to_json(const ModPack& pack) {
    return Json{{"name", pack.name},
                {"textures", pack.textures},
                {"description", pack.description},
                {"partial", pack.partial}};
}

Json to_json(const ModsInfo& info) {
    Json packs = Json::array();
    for (const auto& pack : info.packs)
        packs.push_back(to_json(pack));
    return Json{{"dir", info.dir}, {"packs", std::move(packs)}};
}

bool is_texture_name(std::string_view name) {
    // The shortest match is 16 hex digits plus .png, 20 bytes in all, where the dot is the
    // required non-hex character; 0123456789abcdef0.png fails at byte 16.
    if (name.size() < 20 || !ends_with_png(name))
        return false;
    return std::all_of(name.begin(), name.begin() + 16, is_hex) && !is_hex(name[16]);
}

uint64_t count_textures(const fs::path& pack, const fs::path& folder, int level, WalkLimit& limit) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    uint64_t count = 0;
    // take() runs for each entry, including hidden and skipped ones, so every entry uses up the
    // shared budget.
    for (; !ec && it != end && limit.take(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with('.'))
            continue;
        std::error_code type_ec;
        // symlink_status keeps a link to a directory from being entered, which keeps link loops
        // out of the walk.
        const fs::file_status status = it->symlink_status(type_ec);
        if (type_ec)
            continue;
        if (fs::is_directory(status)) {
            if (level < kMaxDepth)
                count += count_textures(pack, it->path(), level + 1, limit);
            continue;
        }
        if (!is_texture_name(name))
            continue;
        // A link counts only when texture_link finds that it resolves to a regular file inside the
        // pack.
        if (fs::is_regular_file(status) ||
            (fs::is_symlink(status) && texture_link(pack, it->path())))
            ++count;
    }
    return count;
}

WalkLimit listing_limit() {
    return WalkLimit(kListingEntries, kListingTime);
}

std::vector<ModPack> list(const fs::path& mods_dir, WalkLimit limit) {
    std::error_code ec;
    // Errors from creating the folder are ignored; a folder that can't be made simply fails to
    // list and gives no packs.
    fs::create_directories(mods_dir, ec);
    std::vector<ModPack> packs;
    fs::directory_iterator it(mods_dir, ec), end;
    for (; !ec && it != end && packs.size() < kMaxPacks; it.increment(ec)) {
        std::error_code type_ec;
        const std::string raw = it->path().filename().string();
        // is_directory follows links, so a link to a folder is listed as a pack too.
        if (!it->is_directory(type_ec) || !is_pack_name(raw))
            continue;
        ModPack pack{path_text(it->path().filename()), 0, description_of(it->path() / "info.txt")};
        pack.textures = count_textures(it->path(), it->path(), 0, limit);
        // The flag marks this pack's count as a lower bound; it stays set for every later pack.
        pack.partial = limit.exhausted();
        packs.push_back(std::move(pack));
    }
    // Each name is lowered once rather than on every comparison, and stable_sort keeps directory
    // order among names with the same key.
    std::vector<std::pair<std::string, ModPack>> keyed;
    for (auto& pack : packs)
        keyed.emplace_back(unicode_lower(pack.name), std::move(pack));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    packs.clear();
    for (auto& [key, pack] : keyed)
        packs.push_back(std::move(pack));
    return packs;
}

} // namespace mods
