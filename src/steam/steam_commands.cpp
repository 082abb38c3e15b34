#include "steam/steam_commands.hpp"

#include "app/text.hpp"
#include "desktop/steam_play.hpp"
#include "platform/processes.hpp"
#include "platform/steam_client.hpp"
#include "steam/art.hpp"

namespace fs = std::filesystem;

namespace steam {

namespace {

constexpr std::string_view kNoAccounts =
    "Steam is not installed here, or nobody has signed in to it yet";

fs::path steam_folder_of(const fs::path& data_root) {
    return data_root / "steam";
}

} // namespace

Json to_json(const SteamStatus& s) {
    return Json{{"available", s.available},
                {"installed", s.installed},
                {"running", s.running},
                {"users", s.users},
                {"added", s.added}};
}

Json to_json(const SteamAdded& a) {
    return Json{{"users", a.users}, {"art", a.art}};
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

Result<SteamAdded> steam_add(const Places& places, const fs::path& package,
                             std::string_view launcher_id, const Settings& settings) {
    const auto accounts = users(places.steam);
    if (accounts.empty())
        return fail(std::string(kNoAccounts));
    if (running())
        return fail(std::string(kSteamRunning));
    // Every account's artwork folder is checked before anything changes.
    for (const User& user : accounts)
        TRY(art_folder(user));
    const fs::path folder = steam_folder_of(places.data);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(ec.message());
    TRY(write_steam_play(folder, package, launcher_id));
    const auto images = steam_art(settings);
    const Target target = steam_target(places.data);
    for (const User& user : accounts)
        TRY(add(user, target, images ? &*images : nullptr));
    return SteamAdded{accounts.size(), images.has_value()};
}

Result<uint64_t> steam_remove(const Places& places, std::string_view launcher_id) {
    if (running())
        return fail(std::string(kSteamRunning));
    const Target target = steam_target(places.data);
    const auto accounts = users(places.steam);
    for (const User& user : accounts)
        TRY(art_folder(user));
    uint64_t changed = 0;
    for (const User& user : accounts)
        changed += TRY(remove(user, target)) ? 1 : 0;
    TRY(delete_steam_play(steam_folder_of(places.data), launcher_id));
    return changed;
}

} // namespace steam
