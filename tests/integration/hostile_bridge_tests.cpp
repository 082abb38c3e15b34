// Files and settings shaped as an attacker, a broken disk or a confused user
// would shape them, through the test bridge: the launcher never crashes,
// never waits forever, and answers every command with the documented shape.
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace testing_support;

namespace {

constexpr const char* kSlot = "NPQR47213-SLOT1";

struct Home {
    TempDir temp;
    fs::path data() const { return data_root_of(temp); }
    fs::path port_saves() const { return data() / "gamedata/dev_hdd0/home/00000001/savedata"; }
    fs::path install() const { return temp / "install"; }
};

std::string repeat(std::string_view piece, size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

// Replaces whatever is at `path` by the result of `make`.
void replace(const fs::path& path, const std::function<void(const fs::path&)>& make) {
    fs::remove_all(path);
    fs::create_directories(path.parent_path());
    make(path);
}

void fifo(const fs::path& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

const Json& slot_named(const Json& slots, const std::string& name) {
    for (const auto& slot : slots) {
        if (slot["name"] == name)
            return slot;
    }
    static const Json kNone;
    ADD_FAILURE() << "no slot " << name << " in " << slots.dump();
    return kNone;
}

} // namespace

// Every JSON the launcher reads, from disk or from the page, nested far too
// deep: the unreadable-file path of each reader, and the bridge lives on.
TEST(HostileBridge, DeepNestingInEveryJsonReaderIsRefusedAndNothingCrashes) {
    Home home;
    // The launcher must even start with a damaged settings file.
    write_text(home.data() / "launcher.json", repeat("[", 100000));
    auto bridge = std::make_unique<Bridge>(home.temp.path());
    EXPECT_EQ(bridge->value("get_settings")["uiLang"], "pt-BR");

    Json settings = bridge->value("get_settings");
    settings["installDir"] = home.install().string();
    bridge->value("save_settings", {{"settings", settings}});
    write_text(home.port_saves() / kSlot / "DATA", "x");
    const auto backup = home.data() / "save-backups/20240101-000000-port-manual";
    write_text(backup / "savedata" / kSlot / "DATA", "x");
    const auto report = home.data() / "reports/20240101-000000";
    write_text(report / "game.log", "log\n");

    const std::vector<std::pair<const char*, std::string>> shapes = {
        {"100000 lists", repeat("[", 100000)},
        {"100000 objects", repeat("{\"a\":", 100000)},
        {"mixed, closed", repeat("[{\"a\":", 200) + "1" + repeat("}]", 200)},
    };
    for (const auto& [shape, text] : shapes) {
        SCOPED_TRACE(shape);
        const std::string deep = ": nested more than 256 levels deep";

        write_text(home.install() / "install.json", text);
        EXPECT_EQ(bridge->value("get_status")["installError"],
                  (home.install() / "install.json").string() + deep);

        write_text(backup / "backup.json", text);
        EXPECT_EQ(bridge->value("saves_overview")["backups"], Json::array());
        EXPECT_EQ(bridge->error("saves_delete_backup", {{"id", backup.filename().string()}}),
                  backup.string() + deep);

        write_text(report / "triage.json", text);
        const Json reports = bridge->value("report_list");
        ASSERT_EQ(reports.size(), 1u) << reports.dump();
        EXPECT_EQ(reports[0]["triage"], Json()) << reports.dump();

        // The arguments of a call, parsed by the bridge itself.
        const Json answer =
            bridge->post("{\"cmd\": \"save_settings\", \"args\": {\"settings\": " + text + "}}");
        EXPECT_EQ(answer["ok"], false) << answer.dump();
        EXPECT_TRUE(answer["error"].is_string()) << answer.dump();
    }
    EXPECT_EQ(bridge->value("get_settings")["installDir"], home.install().string());
}

// A FIFO, a device or a huge file where a regular file is expected: each
// command answers at once with what it documents for an unreadable file,
// and nothing it does holds up the next one.
TEST(HostileBridge, SpecialAndHugeFilesWhereFilesAreExpectedNeverBlockACommand) {
    Home home;
    auto bridge = std::make_unique<Bridge>(home.temp.path());
    Json settings = bridge->value("get_settings");
    settings["installDir"] = home.install().string();
    bridge->value("save_settings", {{"settings", settings}});
    const auto slot = home.port_saves() / kSlot;
    write_text(slot / "DATA", "x");
    const auto icon = home.temp / "pictures/icon.png";
    const auto background = home.temp / "pictures/background.png";
    write_text(home.install() / "install.json", Json{{"title", "Vesperun"},
                                                     {"icon", icon.string()},
                                                     {"background", background.string()},
                                                     {"vfs", (home.temp / "vfs").string()}}
                                                    .dump());
    const auto trp = home.temp / "vfs/PS3_GAME/TROPDIR/SET_00/TROPHY.TRP";
    const auto pack_info = home.data() / "mods/Pack/info.txt";
    const auto zip = home.temp / "saves.zip";
    const auto backup_json = home.data() / "save-backups/20240101-000000-port-manual/backup.json";

    const auto device = [](const fs::path& path) { fs::create_symlink("/dev/zero", path); };
    // Holes: quick to make, slow to read whole. A save's files get 2 MB, past
    // what is read of them, since a backup copies them as they are.
    const auto huge = [&](const fs::path& path) {
        write_text(path, "{");
        fs::resize_file(path, path.parent_path() == slot ? 2u << 20 : 100u << 20);
    };
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> shapes = {
        {"a FIFO", fifo}, {"a link to a device", device}, {"huge files", huge}};
    for (const auto& [shape, make] : shapes) {
        SCOPED_TRACE(shape);
        for (const auto& file : {slot / "PARAM.SFO", slot / "STATE", slot / "ICON0.PNG", icon,
                                 background, trp, pack_info, zip, backup_json})
            replace(file, make);

        const Json overview = bridge->value("saves_overview");
        const Json& listed = slot_named(overview["port"], kSlot);
        EXPECT_EQ(listed["sfo"], "none");
        EXPECT_EQ(listed["icon"], Json());
        if (std::string_view(shape) != "huge files") {
            EXPECT_EQ(listed["stateHash"], Json()); // a big STATE is hashed as it is read
        }
        for (const auto& listed_backup : overview["backups"])
            EXPECT_NE(listed_backup["id"], backup_json.parent_path().filename().string());

        const Json status = bridge->value("get_status");
        EXPECT_EQ(status["icon"], Json());
        EXPECT_EQ(status["background"], Json());
        EXPECT_EQ(status["lastSave"]["folder"], slot.string());

        // A huge info.txt gives its first 200 characters, read from its start alone.
        const Json packs = bridge->value("list_mods")["packs"];
        EXPECT_LE(packs[0]["description"].get<std::string>().size(), 200u) << packs.dump();
        EXPECT_FALSE(bridge->call("list_trophies")["ok"].get<bool>());
        const std::string refused = bridge->error("saves_import_zip", {{"path", zip.string()}});
        EXPECT_TRUE(refused.starts_with(zip.string() + ": ")) << refused;
        // The save guard was let go: the next save command runs.
        EXPECT_TRUE(
            bridge->value("saves_backup", {{"side", "port"}, {"user", "00000001"}, {"slot", kSlot}})
                .is_object());
    }
    // The settings file itself.
    for (const auto& [shape, make] : shapes) {
        replace(home.data() / "launcher.json", make);
        EXPECT_EQ(bridge->value("get_settings")["uiLang"], "pt-BR") << shape;
    }
}

// The save guard holds across launcher processes: two launchers backing up
// and restoring the same saves at once either wait for each other or say the
// saves are busy; no call fails half way, and every slot stays whole.
TEST(HostileBridge, TwoLaunchersChangingTheSameSavesTakeTurns) {
    Home home;
    for (const char* name : {"NPQR47213-SLOT1", "NPQR47213-SLOT2"}) {
        write_text(home.port_saves() / name / "DATA", std::string(200000, 'd'));
        write_text(home.port_saves() / name / "PARAM.SFO", "TITLE=Vesperun\n");
    }
    auto first = std::make_unique<Bridge>(home.temp.path());
    auto second = std::make_unique<Bridge>(home.temp.path());
    const Json made =
        first->value("saves_backup", {{"side", "port"}, {"user", "00000001"}, {"slot", nullptr}});
    const std::string id = made["id"];

    std::vector<std::string> failures;
    std::mutex failures_mutex;
    const auto hammer = [&](Bridge& bridge) {
        for (int i = 0; i < 12; ++i) {
            const Json answer =
                i % 2 == 0
                    ? bridge.call("saves_restore", {{"id", id}, {"slot", nullptr}})
                    : bridge.call("saves_backup",
                                  {{"side", "port"}, {"user", "00000001"}, {"slot", nullptr}});
            if (answer["ok"] == true ||
                answer["error"] ==
                    "the saves are busy: another launcher is changing them; try again in a moment")
                continue;
            std::lock_guard guard(failures_mutex);
            failures.push_back(answer.dump());
        }
    };
    std::thread other([&] { hammer(*second); });
    hammer(*first);
    other.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    for (const char* name : {"NPQR47213-SLOT1", "NPQR47213-SLOT2"})
        EXPECT_EQ(read_text(home.port_saves() / name / "DATA"), std::string(200000, 'd')) << name;
    for (const auto& entry : fs::directory_iterator(home.data() / "save-backups"))
        EXPECT_TRUE(fs::exists(entry.path() / "backup.json") ||
                    entry.path().filename().string().starts_with("."))
            << entry.path();
}
