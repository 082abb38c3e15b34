/*
 * Decides whether a folder is the accepted game copy by reading the title ID in its PARAM.SFO, and
 * turns each refusal into one sentence for the user. check_copy first tries the folder as an
 * installed game through resolve_game_dir. Only when that finds nothing does it look for a disc
 * layout under PS3_GAME, so a disc copy is named as such instead of being reported as missing.
 * remember_copy then stores the accepted folder as the settings' only game path.
 */
#include "prepare/copy_check.hpp"

#include "app/text.hpp"
#include "formats/sfo.hpp"
#include "settings/locations.hpp"
#include "settings/settings_file.hpp"

namespace fs = std::filesystem;

namespace {

std::string value_or_empty(const SfoValues& values, const char* key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

} // namespace

// Lower-case ASCII letters are raised, upper-case letters and digits are kept, and everything else
// is dropped: "npqr-47213 " becomes "NPQR47213".
std::string id_key(std::string_view title) {
    std::string key;
    for (char c : title) {
        if (c >= 'a' && c <= 'z')
            key += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            key += c;
    }
    return key;
}

std::string wrong_copy(std::string_view title) {
    // A missing TITLE_ID reaches here as the empty string from value_or_empty and gets its own
    // message.
    if (title.empty())
        return "That copy's title ID can't be read: this port needs Vesperun from the PlayStation "
               "Store, NPQR47213.";
    if (id_key(title) == "BCQR47212")
        return "That is the disc release of Vesperun (" + std::string(title) +
               "): this port is built from the PlayStation Store one, NPQR47213 (the disc doesn't "
               "work yet).";
    return "That copy is " + std::string(title) +
           ", not Vesperun from the PlayStation Store (NPQR47213).";
}

Result<GameCopy> check_copy(const fs::path& folder) {
    const std::string shown = path_text(folder);
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    // A failed status call and a missing path give the same message.
    if (ec || !fs::exists(status))
        return fail(shown + " isn't there: pick your Vesperun game folder (RPCS3's "
                            "dev_hdd0/game/NPQR47213) again.");
    if (!fs::is_directory(status))
        return fail(
            shown +
            " is a file: this port reads the game folder RPCS3 installed from the PlayStation "
            "Store package (dev_hdd0/game/NPQR47213).");
    if (const auto dir = resolve_game_dir(folder)) {
        const auto values = read_sfo(*dir / "PARAM.SFO");
        if (!values)
            return fail("Its PARAM.SFO can't be read: the copy may be incomplete.");
        const std::string title = value_or_empty(*values, "TITLE_ID");
        if (id_key(title) != "NPQR47213")
            return fail(wrong_copy(title));
        if (!fs::is_regular_file(*dir / "USRDIR/EBOOT.BIN", ec))
            return fail("That folder has no USRDIR/EBOOT.BIN: the copy is incomplete.");
        GameCopy copy{*dir, std::nullopt};
        // APP_VER wins when both keys are present; with neither, the version stays empty.
        if (values->contains("APP_VER"))
            copy.version = values->at("APP_VER");
        else if (values->contains("VERSION"))
            copy.version = values->at("VERSION");
        return copy;
    }
    if (const auto disc = read_sfo(folder / "PS3_GAME/PARAM.SFO"))
        return fail(wrong_copy(value_or_empty(*disc, "TITLE_ID")));
    return fail(shown + " has no PARAM.SFO: pick the NPQR47213 folder in RPCS3's dev_hdd0/game.");
}

Result<void> remember_copy(const fs::path& dir, const fs::path& data) {
    return update_settings_file(data, [&dir](Settings& s) { s.gamePaths = {path_text(dir)}; });
}
