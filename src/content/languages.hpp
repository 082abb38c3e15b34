#pragma once
// The voice and subtitle languages a game copy holds, from its language archives.
#include "app/json.hpp"

#include <filesystem>
#include <string>
#include <vector>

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
LanguageLists game_languages();
