#pragma once
// The voice and subtitle languages a game copy holds, from its language archives.
#include "app/json.hpp"
#include "settings/settings.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// A language code of the settings (`gameLang`) and the game's own word for
/// that language, which also names its archives.
struct LanguageCode {
    std::string_view code;
    std::string_view word;
};

/// Every code the launcher knows, aliases included, in lower case.
std::span<const LanguageCode> language_codes();
/// The game's word for a settings code (compared without regard to case), or
/// nothing for a code the table doesn't know.
std::optional<std::string_view> language_word(std::string_view code);

struct LanguageLists {
    std::vector<std::string> voice; ///< languages with L.psarc and L_text.psarc
    std::vector<std::string> text;  ///< languages with L_text.psarc
};

Json to_json(const LanguageLists& lists);

/// The languages of one archive folder, each list in ascending byte order;
/// empty lists when the folder can't be listed.
LanguageLists scan_languages(const std::filesystem::path& folder);

/// The languages of the copy whose file system folder is `vfs`: the disc
/// layout's archive folder first, then the installed package's.
LanguageLists copy_languages(const std::filesystem::path& vfs);

/// The languages of the installed copy; empty lists when there is none.
LanguageLists game_languages(const Settings& settings);
