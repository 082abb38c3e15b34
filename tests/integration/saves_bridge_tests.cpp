// The save commands end to end through the test bridge, with HOME at a
// temporary folder and saves in the port's and RPCS3's layouts.
#include "formats/psf.hpp"
#include "formats/zipfile.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>

using namespace testing_support;

namespace {

using Files = std::map<std::string, std::string>;

constexpr const char* kSlotA = "NPQR47213-SLOT1";
constexpr const char* kSlotB = "NPQR47213-SLOT2";
// An opaque 11-byte PARAM.PFD. It is built with an explicit length because it holds NUL bytes. The
// tests only compare it byte for byte to see whether an export left an existing file alone.
const std::string kRpcs3Pfd("\x00\x00\x00\x00\x00\x00\x00\x04\xff\xfe\x80", 11);

// Lays out one temporary HOME. port() is the savedata of the port's user 00000001, rpcs3(user) is
// one user's savedata in the rpcs3 tree, and backups() is where the bridge keeps save backups.
// Each Home owns its own TempDir, so tests share no files.
struct Home {
    TempDir temp;
    fs::path port() const {
        return data_root_of(temp) / "gamedata/dev_hdd0/home/00000001/savedata";
    }
    fs::path rpcs3(const std::string& user) const {
        return rpcs3_of(temp) / "dev_hdd0/home" / user / "savedata";
    }
    fs::path backups() const { return data_root_of(temp) / "save-backups"; }
};

void write_files(const fs::path& folder, const Files& files) {
    for (const auto& [name, data] : files)
        write_text(folder / name, data);
}

// Gathers every regular file below folder, at any depth, keyed by its path relative to folder, so
// whole trees compare with one EXPECT_EQ. Folders are not recorded, so an empty folder leaves no
// trace.
Files files_in(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = read_text(entry);
    }
    return files;
}

// Parses a binary PARAM.SFO into a map keyed by entry name. A parse failure counts as a test
// failure but still yields an empty map, so later lookups fail their checks instead of crashing. A
// repeated key keeps its last entry.
std::map<std::string, PsfEntry> sfo_entries(const fs::path& file) {
    const std::string bytes = read_text(file);
    const auto entries = psf_parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_TRUE(entries) << file;
    std::map<std::string, PsfEntry> out;
    for (const auto& entry : entries.value_or(std::vector<PsfEntry>{}))
        out[entry.key] = entry;
    return out;
}

// The port's text form of PARAM.SFO, one KEY=value per line. DETAIL runs over two lines
// ("Harbour", then "night"), which checks that a multi-line value survives conversion to the
// binary form and back.
const std::string kPortSfo =
    "TITLE=Vesperun\nSUB_TITLE=Chapter 3\nDETAIL=Harbour\nnight\nATTRIBUTE=0\nLIST_PARAM=\n";
// SYS/x sits in a subfolder so that nested paths are exercised by every save test.
const Files kGameFiles = {{"DATA", "progress"}, {"STATE", "state"}, {"SYS/x", "nested"}};

// Fills a port slot with the game files, the text PARAM.SFO and a PARAM.PFD. The PFD text is the
// protected list, one file name per line.
void port_slot(const fs::path& folder, const std::string& pfd) {
    write_files(folder, kGameFiles);
    write_text(folder / "PARAM.SFO", kPortSfo);
    write_text(folder / "PARAM.PFD", pfd);
}

// Returns the first byte of an entry's data as its flag. A missing key gives 99, which differs
// from the 0 and 1 the tests expect, so an absent entry fails the check rather than passing. at(0)
// throws on an entry with empty data.
uint32_t flag(const std::map<std::string, PsfEntry>& entries, const std::string& key) {
    const auto it = entries.find(key);
    return it == entries.end() ? 99 : static_cast<uint8_t>(it->second.data.at(0));
}

} // namespace

// Exports the port slot to two rpcs3 users and imports it back. User 00000001 already has the
// slot; binary_sfo's second argument gives it per-file entries, here DATA with flag 0.
TEST(SavesBridge, PortToRpcs3AndBackKeepsTheProtectedList) {
    Home home;
    port_slot(home.port() / kSlotA, "DATA\nSTATE\n");
    // User 00000001 has the slot already, with its own entries and PARAM.PFD;
    // user 00000002 has none.
    write_files(home.rpcs3("00000001") / kSlotA, {{"DATA", "older"}});
    write_text(home.rpcs3("00000001") / kSlotA / "PARAM.SFO",
               binary_sfo({{"TITLE", "Old title"}, {"SUB_TITLE", "Old"}, {"RPCS3_KEEP", "kept"}},
                          {{"DATA", 0}}));
    write_text(home.rpcs3("00000001") / kSlotA / "PARAM.PFD", kRpcs3Pfd);
    fs::create_directories(rpcs3_of(home.temp) / "dev_hdd0/home/00000002");
    auto bridge = std::make_unique<Bridge>(home.temp.path());

    // Exporting over an existing rpcs3 slot backs it up first. The slot keeps its own PARAM.PFD
    // and its unknown keys, while TITLE and SUB_TITLE come from the port.
    const Json existing =
        bridge->value("saves_export_rpcs3", {{"slot", kSlotA}, {"user", "00000001"}});
    EXPECT_EQ(existing["slots"], Json::array({kSlotA}));
    EXPECT_EQ(existing["backup"]["reason"], "before-export");
    const fs::path kept = home.rpcs3("00000001") / kSlotA;
    EXPECT_EQ(read_text(kept / "PARAM.PFD"), kRpcs3Pfd);
    auto entries = sfo_entries(kept / "PARAM.SFO");
    EXPECT_EQ(entries["TITLE"].as_string(), "Vesperun");
    EXPECT_EQ(entries["SUB_TITLE"].as_string(), "Chapter 3");
    EXPECT_EQ(entries["RPCS3_KEEP"].as_string(), "kept");
    EXPECT_EQ(flag(entries, "*DATA"), 0u); // RPCS3 listed it already
    // STATE is on the port's protected list but was not among the old entries, so it gets flag 1.
    // SYS/x is not protected and gets 0.
    EXPECT_EQ(flag(entries, "*STATE"), 1u);
    EXPECT_EQ(flag(entries, "*SYS/x"), 0u);
    EXPECT_EQ(read_text(kept / "SYS/x"), "nested");

    // A user without the slot gets a new one: no backup is taken, so backup is null, and no
    // PARAM.PFD is written.
    const Json fresh =
        bridge->value("saves_export_rpcs3", {{"slot", kSlotA}, {"user", "00000002"}});
    EXPECT_EQ(fresh["backup"], Json());
    const fs::path made = home.rpcs3("00000002") / kSlotA;
    EXPECT_FALSE(fs::exists(made / "PARAM.PFD"));
    entries = sfo_entries(made / "PARAM.SFO");
    EXPECT_EQ(entries.size(), 15u); // 11 standard entries, RPCS3_BLIST, one per file
    // RPCS3_BLIST names every game file joined by '/', in sorted order, so the nested SYS/x reads
    // the same as a separator would.
    EXPECT_EQ(entries["RPCS3_BLIST"].as_string(), "DATA/STATE/SYS/x");
    EXPECT_EQ(entries["DETAIL"].as_string(), "Harbour\nnight");

    // Back to the port: the list comes from the `*` entries, not from the
    // port slot's changed list.
    write_text(home.port() / kSlotA / "PARAM.PFD", "STATE\n");
    const Json back = bridge->value("saves_import_rpcs3", {{"user", "00000002"}, {"slot", kSlotA}});
    EXPECT_EQ(back["backup"]["reason"], "before-import");
    // After import the slot holds exactly the game files, the original text PARAM.SFO with its
    // two-line DETAIL, and the list carried by the `*` entries.
    Files expected = kGameFiles;
    expected["PARAM.SFO"] = kPortSfo;
    expected["PARAM.PFD"] = "DATA\nSTATE\n";
    EXPECT_EQ(files_in(home.port() / kSlotA), expected);
}

// Neither rpcs3 save has `*` entries. Slot A keeps the port's list minus GONE, which names no
// file, in its old order STATE, DATA. Slot B is new to the port.
TEST(SavesBridge, Rpcs3SaveWithoutStarsInheritsThePortList) {
    Home home;
    for (const char* slot : {kSlotA, kSlotB}) {
        write_files(home.rpcs3("00000001") / slot, {{"DATA", "d"}, {"STATE", "s"}});
        write_text(home.rpcs3("00000001") / slot / "PARAM.SFO", binary_sfo({{"TITLE", "R"}}));
        write_text(home.rpcs3("00000001") / slot / "PARAM.PFD", kRpcs3Pfd);
    }
    port_slot(home.port() / kSlotA, "STATE\nGONE\nDATA\n");
    auto bridge = std::make_unique<Bridge>(home.temp.path());

    for (const char* slot : {kSlotA, kSlotB})
        bridge->value("saves_import_rpcs3", {{"user", "00000001"}, {"slot", slot}});
    EXPECT_EQ(files_in(home.port() / kSlotA),
              (Files{{"DATA", "d"},
                     {"STATE", "s"},
                     {"PARAM.PFD", "STATE\nDATA\n"},
                     {"PARAM.SFO", "TITLE=R\nSUB_TITLE=\nDETAIL=\nATTRIBUTE=0\nLIST_PARAM=\n"}}));
    // A slot new to the port protects every file.
    EXPECT_EQ(read_text(home.port() / kSlotB / "PARAM.PFD"), "DATA\nSTATE\n");
}

// Exports both port slots into one zip, then restores them from it over a deleted slot A and a
// changed slot B.
TEST(SavesBridge, ZipExportAndImportGiveBackTheSameSlots) {
    Home home;
    port_slot(home.port() / kSlotA, "DATA\n");
    port_slot(home.port() / kSlotB, "STATE\n");
    const Files original = files_in(home.port());
    auto bridge = std::make_unique<Bridge>(home.temp.path());

    // The destination has surrounding spaces and a .tar ending. The bridge trims the spaces and
    // appends .zip rather than replacing the ending, as the next check shows.
    const fs::path typed = home.temp / "my saves.tar";
    const Json written = bridge->value("saves_export_zip",
                                       {{"slots", nullptr}, {"dest", " " + typed.string() + " "}});
    const fs::path zip = home.temp / "my saves.tar.zip";
    EXPECT_EQ(written, zip.string());
    // Runs the system unzip in test mode to show that another tool can read the archive, so unzip
    // must be on PATH.
    EXPECT_EQ(std::system(("unzip -tq '" + zip.string() + "' >/dev/null").c_str()), 0);
    const auto entries = zipfile::read(zip, zipfile::kSaveArchiveLimits);
    ASSERT_TRUE(entries);
    // The manifest is the first entry and "format" is its first key. Slot files follow, starting
    // with kSlotA/DATA.
    EXPECT_EQ(entries->front().name, "vesperun1-saves.json");
    const Json manifest = Json::parse(entries->front().data);
    EXPECT_EQ(manifest["slots"], Json::array({kSlotA, kSlotB}));
    EXPECT_EQ(manifest.begin().key(), "format");
    EXPECT_EQ((*entries)[1].name, std::string(kSlotA) + "/DATA");

    // Deleting slot A and changing slot B give the import real work. Only B exists beforehand, so
    // the safety backup holds only B.
    bridge->value("saves_delete_slot", {{"side", "port"}, {"user", "00000001"}, {"slot", kSlotA}});
    write_text(home.port() / kSlotB / "DATA", "changed since");
    const Json report = bridge->value("saves_import_zip", {{"path", zip.string()}});
    EXPECT_EQ(report["slots"], Json::array({kSlotA, kSlotB}));
    EXPECT_EQ(report["backup"]["reason"], "before-zip-import");
    EXPECT_EQ(report["backup"]["slots"], Json::array({kSlotB}));
    // original was taken before any command ran, so equality shows both slots restored byte for
    // byte, PARAM.PFD included.
    EXPECT_EQ(files_in(home.port()), original);
}

// Slot folders are found at any depth by their name. Entries for one slot under different prefixes
// merge into a single folder. The resource-fork tree and dot-prefixed companion files are skipped,
// and a folder without PARAM.SFO is not taken as a slot.
TEST(SavesBridge, ZipImportFindsSavesUnderAnyFolder) {
    Home home;
    const std::string top = "Backup 2024/saves/";
    const std::vector<zipfile::Entry> entries = {
        {top + kSlotA + "/PARAM.SFO", "TITLE=Found\n", 0},
        {top + kSlotA + "/DATA", "data", 0},
        {"elsewhere/" + std::string(kSlotA) + "/MORE", "merged", 0},
        {"__MACOSX/" + top + kSlotA + "/._DATA", "resource fork", 0},
        {top + kSlotA + "/._DATA", "companion", 0},
        {top + kSlotA + "/.DS_Store", "finder", 0},
        {top + kSlotB + "/DATA", "a slot without PARAM.SFO", 0},
    };
    ASSERT_TRUE(zipfile::write(home.temp / "in.zip", entries));
    auto bridge = std::make_unique<Bridge>(home.temp.path());

    const Json report =
        bridge->value("saves_import_zip", {{"path", (home.temp / "in.zip").string()}});
    // backup is null because the port had no slot to save first, and only slot A is reported.
    EXPECT_EQ(report,
              Json::parse(R"({"backup": null, "slots": [")" + std::string(kSlotA) + R"("]})"));
    // A PARAM.PFD is generated for the imported slot. It lists every file except PARAM.SFO,
    // sorted.
    EXPECT_EQ(files_in(home.port()), (Files{{std::string(kSlotA) + "/PARAM.SFO", "TITLE=Found\n"},
                                            {std::string(kSlotA) + "/DATA", "data"},
                                            {std::string(kSlotA) + "/MORE", "merged"},
                                            {std::string(kSlotA) + "/PARAM.PFD", "DATA\nMORE\n"}}));
    // Nothing of the import is left in the backups folder.
    EXPECT_TRUE(!fs::exists(home.backups()) || fs::is_empty(home.backups()));
}

// Each zip name is cut down to the part from the slot folder on. Names that climb out with .. or
// backslashes, hold a NUL byte or a colon, or have no slot folder at all must produce no file
// anywhere.
TEST(SavesBridge, HostileZipNamesStayInsideTheirSlot) {
    Home home;
    const std::string slot = "NPQR47213-H";
    const std::vector<zipfile::Entry> entries = {
        {"../" + slot + "/PARAM.SFO", "TITLE=h\n", 0}, // what precedes the slot is dropped
        {"/abs/" + slot + "/DATA", "data", 0},
        {slot + "//a//b", "b", 0},
        {slot + "/../../escape", "refused", 0},
        {slot + "/..\\..\\escape2", "refused", 0},
        {slot + "/nul" + std::string(1, '\0') + "x", "refused", 0},
        {slot + "/c:d", "refused", 0},
        {"../../outside", "refused", 0},
        {"/etc/passwd-copy", "refused", 0},
    };
    fs::create_directories(home.temp / "zips");
    ASSERT_TRUE(zipfile::write(home.temp / "zips/hostile.zip", entries));
    auto bridge = std::make_unique<Bridge>(home.temp.path());

    const Json report =
        bridge->value("saves_import_zip", {{"path", (home.temp / "zips/hostile.zip").string()}});
    EXPECT_EQ(report["slots"], Json::array({slot}));
    // Repeated slashes collapse, so "//a//b" lands as a/b and is listed that way in PARAM.PFD.
    EXPECT_EQ(files_in(home.port() / slot), (Files{{"PARAM.SFO", "TITLE=h\n"},
                                                   {"DATA", "data"},
                                                   {"a/b", "b"},
                                                   {"PARAM.PFD", "DATA\na/b\n"}}));
    // Every file under HOME is the zip or one of the slot's.
    for (const auto& [name, data] : files_in(home.temp.path())) {
        EXPECT_NE(data, "refused") << name;
    }
    // The absolute name must not have been written at its literal path either.
    EXPECT_FALSE(fs::exists("/etc/passwd-copy"));
}

// Reads the last save through get_status, makes and restores a backup, and checks argument errors
// and the overview's layout.
TEST(SavesBridge, OverviewStatusAndBackups) {
    Home home;
    port_slot(home.port() / kSlotA, "DATA\n");
    // With a trophy file present, the port backup reports trophies as included.
    write_text(data_root_of(home.temp) / "gamedata/trophies/TROP.DAT", "t");
    write_files(home.rpcs3("00000001") / kSlotB, {{"DATA", "r"}});
    auto bridge = std::make_unique<Bridge>(home.temp.path());

    const Json status = bridge->value("get_status");
    EXPECT_EQ(status["lastSave"]["title"], "Vesperun");
    EXPECT_EQ(status["lastSave"]["detail"], "Harbour\nnight");
    EXPECT_EQ(status["lastSave"]["folder"], (home.port() / kSlotA).string());
    // lastSave has exactly five members, of which three are checked by value.
    EXPECT_EQ(status["lastSave"].size(), 5u);

    // slot null backs up every port slot. labels maps each slot to its SUB_TITLE.
    const Json made =
        bridge->value("saves_backup", {{"side", "port"}, {"user", "00000001"}, {"slot", nullptr}});
    EXPECT_EQ(made["trophies"], true);
    EXPECT_EQ(made["labels"], Json::parse(R"({")" + std::string(kSlotA) + R"(": "Chapter 3"})"));
    // Backing up a slot that does not exist gives null rather than an error.
    EXPECT_EQ(bridge->value("saves_backup",
                            {{"side", "port"}, {"user", "00000001"}, {"slot", "NPQR47213-NONE"}}),
              Json());
    EXPECT_EQ(bridge->error("saves_backup", {{"side", "psp"}, {"user", "00000001"}}),
              R"(invalid argument "side" for command saves_backup: expected "port" or "rpcs3")");
    // An id holding a path climb is refused as not a backup.
    EXPECT_EQ(bridge->error("saves_restore", {{"id", "../x"}}), R"("../x": not a backup)");

    const Json overview = bridge->value("saves_overview");
    std::vector<std::string> members;
    for (const auto& [key, value] : overview.items())
        members.push_back(key);
    // This order is not alphabetical, so the check holds only because Json keeps members in
    // insertion order.
    EXPECT_EQ(members,
              (std::vector<std::string>{"port", "rpcs3", "rpcs3Users", "backups", "portDir",
                                        "rpcs3Dir", "backupsDir", "gameRunning", "rpcs3Running"}));
    EXPECT_EQ(overview["port"][0]["name"], kSlotA);
    EXPECT_EQ(overview["rpcs3"][0]["user"], "00000001");
    EXPECT_EQ(overview["rpcs3Users"], Json::array({"00000001"}));
    EXPECT_EQ(overview["backups"][0]["id"], made["id"]);
    EXPECT_EQ(overview["gameRunning"], false);

    write_text(home.port() / kSlotA / "DATA", "lost progress");
    // Restores only slot A from the manual backup, overwriting the changed DATA.
    const Json restored = bridge->value("saves_restore", {{"id", made["id"]}, {"slot", kSlotA}});
    EXPECT_EQ(restored["slots"], Json::array({kSlotA}));
    EXPECT_EQ(read_text(home.port() / kSlotA / "DATA"), "progress");
    // Restoring took a safety backup of its own first, so deleting the manual one still leaves one
    // entry.
    EXPECT_EQ(bridge->value("saves_delete_backup", {{"id", made["id"]}}), Json());
    EXPECT_EQ(bridge->value("saves_overview")["backups"].size(), 1u); // the safety backup
}

// A copy of sleep named as the game's program runs for 60 seconds. While it runs, every
// save-changing command must fail with one message and leave HOME unchanged, while reads still
// work.
TEST(SavesBridge, EverySaveCommandWaitsForTheGameToClose) {
    // The bridge finds the game below through the real process list.
    RealProbes real;
    Home home;
    port_slot(home.port() / kSlotA, "DATA\n");
    fs::create_directories(home.temp / "game");
    fs::copy_file("/bin/sleep", home.temp / "game/Vesperun1Recomp");
    auto game =
        platform::spawn(platform::Command((home.temp / "game/Vesperun1Recomp").string(), {"60"}));
    ASSERT_TRUE(game);
    const struct Stop {
        int32_t pid;
        ~Stop() {
            ::kill(pid, SIGKILL);
            platform::wait(pid);
        }
    } stop{game->pid};
    Bridge bridge(home.temp.path());
    const Files before = files_in(home.temp.path());

    const std::string zip = (home.temp / "x.zip").string();
    // The restore and delete ids need not name a real backup, because the running-game check
    // answers first for every command.
    const std::vector<std::pair<std::string, Json>> calls = {
        {"saves_backup", {{"side", "port"}, {"user", "00000001"}}},
        {"saves_restore", {{"id", "20240101-000000-port-manual"}}},
        {"saves_delete_slot", {{"side", "port"}, {"user", "00000001"}, {"slot", kSlotA}}},
        {"saves_delete_backup", {{"id", "20240101-000000-port-manual"}}},
        {"saves_export_rpcs3", {{"slot", kSlotA}, {"user", "00000001"}}},
        {"saves_import_rpcs3", {{"user", "00000001"}, {"slot", kSlotA}}},
        {"saves_export_zip", {{"dest", zip}}},
        {"saves_import_zip", {{"path", zip}}},
    };
    for (const auto& [command, args] : calls)
        EXPECT_EQ(bridge.error(command, args),
                  "the game is running: close it before changing saves")
            << command;
    // The file name is checked before the guard.
    EXPECT_EQ(bridge.error("saves_export_zip", {{"dest", " "}}), "no file chosen");
    // Reads are not blocked: the overview reports the game as running and still lists the port
    // slot.
    const Json overview = bridge.value("saves_overview");
    EXPECT_EQ(overview["gameRunning"], true);
    EXPECT_EQ(overview["port"].size(), 1u);
    // Nothing under HOME changed, compared byte for byte, including the zip that was never
    // written.
    EXPECT_EQ(files_in(home.temp.path()), before);
}
