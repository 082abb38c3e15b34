#include "content/languages.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTextSuffix = "_text.psarc";
constexpr size_t kMaxLanguageLength = 23;

bool is_language(std::string_view name) {
    return !name.empty() && name.size() <= kMaxLanguageLength &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return c == '_' || (c >= 'a' && c <= 'z'); });
}

} // namespace

Json to_json(const LanguageLists& lists) {
    return Json{{"voice", lists.voice}, {"text", lists.text}};
}

LanguageLists scan_languages(const fs::path& folder) {
    LanguageLists lists;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = path_text(it->path().filename());
        if (!name.ends_with(kTextSuffix))
            continue;
        const std::string language = name.substr(0, name.size() - kTextSuffix.size());
        if (!is_language(language))
            continue;
        if (is_file(folder / (language + ".psarc")))
            lists.voice.push_back(language);
        lists.text.push_back(language);
    }
    std::sort(lists.voice.begin(), lists.voice.end());
    std::sort(lists.text.begin(), lists.text.end());
    return lists;
}

LanguageLists copy_languages(const fs::path& vfs) {
    for (const fs::path& folder : {vfs / "PS3_GAME/USRDIR/cache/psarc",
                                   vfs / "dev_hdd0/game/NPQR47213/USRDIR/cache/psarc"}) {
        LanguageLists lists = scan_languages(folder);
        if (!lists.text.empty())
            return lists;
    }
    return {};
}

LanguageLists game_languages() {
    const auto install = resolve_install(load_settings_file().installDir);
    if (!install)
        return {};
    return copy_languages(install->vfs);
}
