/*
 * Finds the languages a game copy provides by listing the archive names in a cache folder, and
 * maps settings language codes to the game's words. A language counts for text when L_text.psarc
 * exists, and for voice when L.psarc exists beside it as well. copy_languages tries two folder
 * layouts in turn. game_languages starts from the install resolved from the settings.
 */
#include "content/languages.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "settings/locations.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTextSuffix = "_text.psarc";
constexpr size_t kMaxLanguageLength = 23;

bool is_language(std::string_view name) {
    // Only lower-case ASCII letters and underscores of up to 23 bytes are accepted; any other
    // archive ending in the suffix is skipped.
    return !name.empty() && name.size() <= kMaxLanguageLength &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return c == '_' || (c >= 'a' && c <= 'z'); });
}

// Several codes share a word, so the table can't be inverted: pt and pt-br both give brazilian.
constexpr std::array<LanguageCode, 19> kCodes{{
    {"pt", "brazilian"},  {"pt-br", "brazilian"}, {"pt-pt", "portuguese"}, {"en", "english"},
    {"en-us", "english"}, {"en-gb", "british"},   {"es", "latino"},        {"es-419", "latino"},
    {"es-es", "spanish"}, {"fr", "french"},       {"de", "german"},        {"it", "italian"},
    {"nl", "dutch"},      {"pl", "polish"},       {"ru", "russian"},       {"tr", "turkish"},
    {"ja", "japanese"},   {"ko", "korean"},       {"zh-t", "chinese"},
}};

} // namespace

std::span<const LanguageCode> language_codes() {
    return kCodes;
}

std::optional<std::string_view> language_word(std::string_view code) {
    // Lowered byte by byte, so EN-GB finds en-gb.
    std::string lower(code);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [key, word] : kCodes) {
        if (key == lower)
            return word;
    }
    return std::nullopt;
}

Json to_json(const LanguageLists& lists) {
    return Json{{"voice", lists.voice}, {"text", lists.text}};
}

LanguageLists scan_languages(const fs::path& folder) {
    LanguageLists lists;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // A listing error stops the scan but keeps the languages already found.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = path_text(it->path().filename());
        if (!name.ends_with(kTextSuffix))
            continue;
        const std::string language = name.substr(0, name.size() - kTextSuffix.size());
        if (!is_language(language))
            continue;
        // Voice languages are always a subset of text languages, because the scan starts from the
        // text archives.
        if (is_file(folder / (language + ".psarc")))
            lists.voice.push_back(language);
        lists.text.push_back(language);
    }
    // Sorted because the directory iteration order is unspecified.
    std::sort(lists.voice.begin(), lists.voice.end());
    std::sort(lists.text.begin(), lists.text.end());
    return lists;
}

LanguageLists copy_languages(const fs::path& vfs) {
    for (const fs::path& folder : {vfs / "PS3_GAME/USRDIR/cache/psarc",
                                   vfs / "dev_hdd0/game/NPQR47213/USRDIR/cache/psarc"}) {
        LanguageLists lists = scan_languages(folder);
        // The first layout with any text archive wins, even if its voice list is empty.
        if (!lists.text.empty())
            return lists;
    }
    return {};
}

LanguageLists game_languages(const Settings& settings) {
    const auto install = resolve_install(settings.installDir);
    if (!install)
        return {};
    return copy_languages(install->vfs);
}
