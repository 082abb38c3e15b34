/*
 * Carries out the Steam page's commands on top of the shortcut-list code: each one lists the
 * accounts under the Steam folder, narrows them with pick and acts on what is left. steam_add and
 * steam_remove refuse while the Steam client runs, and they check every chosen account's artwork
 * folder before any list changes, so a refusal leaves nothing half done. The shortcut target
 * always comes from the data root's "steam" folder, so status, add and remove agree on which entry
 * is the game's. steam_add writes the Steam program before any list points at it; steam_remove
 * deletes it only when no account left unchosen still holds the game.
 */
#include "steam/steam_commands.hpp"

#include "app/text.hpp"
#include "desktop/steam_play.hpp"
#include "platform/processes.hpp"
#include "platform/steam_client.hpp"
#include "steam/art.hpp"
#include "steam/login_users.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace steam {

namespace {

constexpr std::string_view kNoAccounts =
    "Steam is not installed here, or nobody has signed in to it yet";

constexpr std::string_view kNoneChosen = "Choose at least one Steam account";

fs::path steam_folder_of(const fs::path& data_root) {
    return data_root / "steam";
}

// An absent Chosen takes every account; otherwise ids must match exactly, so "123" does not pick
// account "1234".
bool is_chosen(const User& user, const Chosen& chosen) {
    return !chosen || std::find(chosen->begin(), chosen->end(), user.id) != chosen->end();
}

// The accounts of `all` the command acts on; an id that names none of them
// is refused before anything changes.
Result<std::vector<User>> pick(const std::vector<User>& all, const Chosen& chosen) {
    if (!chosen)
        return all;
    // An empty list is not the same as none: none means every account, while an empty list is
    // refused.
    if (chosen->empty())
        return fail(std::string(kNoneChosen));
    // Every id is checked before anything is picked, so one unknown id fails the whole command;
    // for example, chosen {"1","9"} with accounts {"1","2"} fails on "9" and leaves "1" alone.
    for (const std::string& id : *chosen) {
        if (std::none_of(all.begin(), all.end(), [&](const User& u) { return u.id == id; }))
            return fail("Steam account " + id + " is not on this computer");
    }
    // The result keeps the order of `all`, not of `chosen`, and an id given twice still picks its
    // account once.
    std::vector<User> picked;
    std::copy_if(all.begin(), all.end(), std::back_inserter(picked),
                 [&](const User& u) { return is_chosen(u, chosen); });
    return picked;
}

} // namespace

Json to_json(const SteamStatus& s) {
    return Json{{"available", s.available},
                {"installed", s.installed},
                {"running", s.running},
                {"users", s.users},
                {"added", s.added}};
}

Json to_json(const std::vector<SteamAccount>& accounts) {
    Json out = Json::array();
    for (const SteamAccount& a : accounts)
        out.push_back(Json{{"id", a.id}, {"name", a.name}, {"added", a.added}});
    return out;
}

Json to_json(const SteamAdded& a) {
    Json out{{"users", a.users}, {"art", a.art}};
    if (a.kept.empty())
        return out;
    Json& kept = out["kept"] = Json::array();
    for (const KeptArt& k : a.kept)
        kept.push_back(Json{{"account", k.account}, {"file", k.file}});
    return out;
}

Target steam_target(const fs::path& data_root) {
    return make_target(steam_play_executable(steam_folder_of(data_root)));
}

bool running() {
    return platform::steam_running();
}

Result<void> quit() {
    return platform::quit_steam();
}

// The client counts as installed when at least one account folder exists; user_has is false for an
// unreadable list, so such an account is not counted in `added`.
SteamStatus steam_status(const Places& places, bool available) {
    const auto accounts = users(places.steam);
    const Target target = steam_target(places.data);
    SteamStatus status{.available = available,
                       .installed = !accounts.empty(),
                       .running = running(),
                       .users = accounts.size()};
    for (const User& user : accounts)
        status.added += user_has(user, target) ? 1 : 0;
    return status;
}

std::vector<SteamAccount> steam_accounts(const Places& places) {
    const Target target = steam_target(places.data);
    const auto names = login_names_in(places.steam);
    std::vector<SteamAccount> out;
    for (const User& user : users(places.steam)) {
        const auto name = names.find(user.id);
        // An account with no known login name is still listed, with an empty name.
        out.push_back({user.id, name == names.end() ? "" : name->second, user_has(user, target)});
    }
    return out;
}

Result<SteamAdded> steam_add(const Places& places, const fs::path& package,
                             std::string_view launcher_id, const Settings& settings,
                             const Chosen& chosen) {
    const auto all = users(places.steam);
    if (all.empty())
        return fail(std::string(kNoAccounts));
    const auto accounts = TRY(pick(all, chosen));
    // The checks run in this order: no accounts, unknown ids, a running client, then artwork
    // folders, and all of them come before the first write.
    if (running())
        return fail(std::string(kSteamRunning));
    // Every account's artwork folder is checked before anything changes.
    for (const User& user : accounts)
        TRY(art_folder(user));
    const fs::path folder = steam_folder_of(places.data);
    std::error_code ec;
    // create_directories reports no error for a folder that already exists, so only `ec` decides
    // whether this step failed.
    fs::create_directories(folder, ec);
    if (ec)
        return fail(ec.message());
    TRY(write_steam_play(folder, package, launcher_id));
    const auto images = steam_art(settings);
    const Target target = steam_target(places.data);
    // A failing add returns its error at once, and the accounts handled before it keep their new
    // entries.
    SteamAdded added{accounts.size(), images.has_value(), {}};
    for (const User& user : accounts) {
        // The artwork pointer is null when the settings drew no artwork, and add then leaves the
        // grid folder alone.
        for (std::string& file : TRY(add(user, target, images ? &*images : nullptr)))
            added.kept.push_back({user.id, std::move(file)});
    }
    return added;
}

Result<uint64_t> steam_remove(const Places& places, std::string_view launcher_id,
                              const Chosen& chosen) {
    // Unlike steam_add, having no accounts at all is not refused here: with nothing chosen, pick
    // gives an empty list, nothing changes and the Steam program is deleted.
    if (running())
        return fail(std::string(kSteamRunning));
    const Target target = steam_target(places.data);
    const auto all = users(places.steam);
    const auto accounts = TRY(pick(all, chosen));
    for (const User& user : accounts)
        TRY(art_folder(user));
    // Only accounts whose list really changed are counted, so an account that never held the game
    // adds 0.
    uint64_t changed = 0;
    for (const User& user : accounts)
        changed += TRY(remove(user, target)) ? 1 : 0;
    // The accounts not chosen may still start the game through our program.
    const bool still_used = std::any_of(all.begin(), all.end(), [&](const User& u) {
        return !is_chosen(u, chosen) && user_has(u, target);
    });
    if (!still_used)
        TRY(delete_steam_play(steam_folder_of(places.data), launcher_id));
    return changed;
}

} // namespace steam
