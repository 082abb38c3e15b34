/*
 * Finds and describes the installed port, either from its install.json record or by inspecting a
 * development tree. It also locates the game data root, RPCS3's folder and copies of the game by
 * its title ID. resolve_install is the entry point that the other lookups here and elsewhere rely
 * on, and game_path resolves relative names against the port folder it reports.
 */
#include "settings/locations.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/sfo.hpp"
#include "platform/folders.hpp"
#include "settings/extra_env.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTitleId = "NPQR47213";

// Paths of a development tree are joined with "/" as text.
std::string join(const fs::path& base, std::string_view rest) {
    return path_text(base / rest);
}

// A record that parses as JSON but is not an object fails with the file's path before the message.
Result<InstallInfo> from_install_json(const fs::path& file) {
    const Json json = TRY(read_json_file(file, JsonKind::InstallRecord));
    auto info = install_from_json(json);
    if (!info)
        return fail(path_text(file) + ": " + info.error());
    return info;
}

// Looks for the macOS app bundle's binary first, then a plain binary in the build folder, and
// fails only when neither exists. A missing or unreadable PARAM.SFO does not fail; the title and
// version are simply empty.
Result<InstallInfo> from_dev_tree(const fs::path& root) {
    const fs::path build = root / "vesperun1-lle/build";
    fs::path program = build / "Vesperun1Recomp.app/Contents/MacOS/Vesperun1Recomp";
    if (!is_file(program))
        program = build / "Vesperun1Recomp";
    if (!is_file(program))
        return fail(path_text(program) + ": not built yet");
    const fs::path vfs = root / "vesperun1/vfs";
    const SfoValues sfo = read_sfo(vfs / "PS3_GAME/PARAM.SFO").value_or(SfoValues{});
    auto value = [&](const char* key) {
        auto it = sfo.find(key);
        return it == sfo.end() ? std::string() : it->second;
    };
    return InstallInfo{
        .layout = "dev",
        .title = value("TITLE"),
        .appVer = value("APP_VER"),
        .portDir = join(root, "vesperun1-lle"),
        .runSh = join(root, "vesperun1-lle/run.sh"),
        .executable = path_text(program),
        .vfs = path_text(vfs),
        .devFlash = join(rpcs3_dir(), "dev_flash"),
        .icon = join(vfs, "PS3_GAME/ICON0.PNG"),
        .background = join(vfs, "PS3_GAME/PIC1.PNG"),
        .builtAt = {},
        .portCommit = {},
        .toolkitCommit = {},
    };
}

} // namespace

fs::path rpcs3_dir() {
    return platform::rpcs3_default_dir();
}

// An absolute name is returned as is, without resolving an install. A relative name needs a
// resolved port, and its error is kept in the message.
Result<fs::path> game_path(const fs::path& name, const Settings& settings) {
    if (name.is_absolute())
        return name;
    const auto install = resolve_install(settings.installDir);
    if (!install)
        return fail(path_text(name) + ": relative to the port folder, but " + install.error());
    return fs::path(install->portDir) / name;
}

// The first PS3_GAMEDATA_ROOT line with a non-empty value wins; empty ones are skipped and later
// ones ignored. Without such a line, the root is `data`/gamedata.
Result<fs::path> gamedata_root(const Settings& settings, const fs::path& data) {
    for (const auto& [name, value] : parse_extra_env(settings.extraEnv)) {
        // The game takes an empty value as unset.
        if (name == "PS3_GAMEDATA_ROOT" && !value.empty())
            return game_path(value, settings);
    }
    return data / "gamedata";
}

// Never fails on a missing member, only when the JSON is not an object; the layout is always
// "install".
Result<InstallInfo> install_from_json(const Json& json) {
    if (!json.is_object())
        return fail("expected a JSON object");
    auto member = [&](const char* name) {
        auto it = json.find(name);
        return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return InstallInfo{
        .layout = "install",
        .title = member("title"),
        .appVer = member("app_ver"),
        .portDir = member("port_dir"),
        .runSh = member("run_sh"),
        .executable = member("executable"),
        .vfs = member("vfs"),
        .devFlash = member("dev_flash"),
        .icon = member("icon"),
        .background = member("background"),
        .builtAt = member("built_at"),
        .portCommit = member("port_commit"),
        .toolkitCommit = member("toolkit_commit"),
    };
}

Json to_json(const InstallInfo& i) {
    return Json{{"layout", i.layout},
                {"title", i.title},
                {"appVer", i.appVer},
                {"portDir", i.portDir},
                {"runSh", i.runSh},
                {"executable", i.executable},
                {"vfs", i.vfs},
                {"devFlash", i.devFlash},
                {"icon", i.icon},
                {"background", i.background},
                {"builtAt", i.builtAt},
                {"portCommit", i.portCommit},
                {"toolkitCommit", i.toolkitCommit}};
}

// install.json wins over a development tree in the same folder. A folder that is itself the
// vesperun1-lle folder is mapped to its parent, so "/x/vesperun1-lle/" resolves the tree at "/x".
Result<InstallInfo> resolve_install(const fs::path& dir) {
    if (is_file(dir / "install.json"))
        return from_install_json(dir / "install.json");
    if (is_folder(dir / "vesperun1-lle"))
        return from_dev_tree(dir);
    // A trailing slash leaves the last name empty; look at the one before it.
    const fs::path named = dir.has_filename() ? dir : dir.parent_path();
    if (named.filename() == "vesperun1-lle")
        return from_dev_tree(named.parent_path());
    return fail(path_text(dir) + ": no install.json");
}

// Tries the folder itself, then the title ID folder below it, below game/ and below
// dev_hdd0/game/, and returns the first one that holds PARAM.SFO.
std::optional<fs::path> resolve_game_dir(const fs::path& folder) {
    const std::string id(kTitleId);
    for (const fs::path& candidate :
         {folder, folder / id, folder / "game" / id, folder / "dev_hdd0/game" / id}) {
        if (is_file(candidate / "PARAM.SFO"))
            return candidate;
    }
    return std::nullopt;
}

// Checks only RPCS3's default game folder for this title.
std::optional<fs::path> detect_rpcs3_game() {
    const fs::path candidate = rpcs3_dir() / "dev_hdd0/game" / std::string(kTitleId);
    if (is_file(candidate / "PARAM.SFO"))
        return candidate;
    return std::nullopt;
}
