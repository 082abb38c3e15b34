/*
 * Checks which names count as slots and RPCS3 users and how bad names are quoted in error text. It
 * also checks how a save folder is read into slot records: title, modification time, size, file
 * count, icon and PARAM.SFO form. Finally it covers how RPCS3 users are listed and how the most
 * recently saved port slot is chosen. Each test builds its folders in a TempDir using the shared
 * save fixtures.
 */
#include "save_fixtures.hpp"
#include "saves/slots.hpp"
#include "saves/tree.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace save_fixtures;

TEST(Slots, NamesUsersAndQuotedTexts) {
    // Valid names are the nine-byte title followed by at least one more byte, up to 64 bytes in
    // all. Lowercase, a dot, an extra leading letter or a path part make a name invalid.
    const struct {
        std::string name;
        bool valid;
    } slots[] = {
        {"NPQR47213", false}, // the title alone is 9 bytes
        {"NPQR47213A", true},
        {"BCQR47212_disc-1", true},
        {"NPQR47213-x.y", false},
        {"npqr47213A", false},
        {"XNPQR47213A", false},
        {"NPQR47213" + std::string(55, 'a'), true},  // 64 bytes
        {"NPQR47213" + std::string(56, 'a'), false}, // 65 bytes
        {"NPQR47213/..", false},
    };
    for (const auto& c : slots)
        EXPECT_EQ(valid_slot(c.name), c.valid) << c.name;

    // Users must be exactly eight digits; seven, nine or a letter fail.
    for (const auto& [user, valid] : std::vector<std::pair<std::string, bool>>{
             {"00000001", true}, {"0000001", false}, {"000000001", false}, {"0000000a", false}}) {
        EXPECT_EQ(valid_rpcs3_user(user), valid) << user;
    }

    EXPECT_EQ(not_a_slot("a\"b\\c\n\x01"), R"("a\"b\\c\n\u{1}": not an Vesperun save folder)");
    const Locations at = locations_in("/saves");
    EXPECT_EQ(savedata_dir(at, Side::Rpcs3, "../x").error(), R"("../x": not an RPCS3 user folder)");
    // For the port side the user argument is ignored and the fixed 00000001 savedata path is
    // returned.
    EXPECT_EQ(*savedata_dir(at, Side::Port, "ignored"),
              "/saves/gamedata/dev_hdd0/home/00000001/savedata");
}

TEST(Slots, ReadsEachSlotAndSkipsOtherFolders) {
    TempDir temp;
    const fs::path folder = temp / "savedata";
    const fs::path a = folder / "NPQR47213-A", b = folder / "NPQR47213-B";
    const fs::path empty = folder / "NPQR47213-C", bare = folder / "NPQR47213-D";
    write_text(a / "PARAM.SFO",
               binary_sfo({{"TITLE", "Vesperun"}, {"SUB_TITLE", "Act 2"}, {"DETAIL", "a\nb"}}));
    write_files(a, {{"STATE", "abc"}, {"ICON0.PNG", "png"}, {"sub/deep", "12345"}});
    set_mtime(a / "STATE", 1000);
    set_mtime(a / "PARAM.SFO", 2000);
    port_slot(b, "Text form", {});
    set_mtime(b / "PARAM.SFO", 3000);
    fs::create_directories(empty);
    write_files(bare, {{"x", "1"}, {"y/z", "22"}});
    set_mtime(bare / "x", 100);
    set_mtime(bare / "y/z", 200);
    // Not slots: a short name, a dot, a file under a slot's name.
    fs::create_directories(folder / "NPQR47213");
    fs::create_directories(folder / "NPQR47213-x.y");
    // These three entries must be skipped: a bare nine-byte name, a name with a dot, and a regular
    // file with a valid slot name.
    write_text(folder / "NPQR47213-FILE", "");

    // The four slots A to D come back in name order.
    const auto slots = slots_in(folder, Side::Port, kPortUser, Icons::With);
    ASSERT_EQ(slots.size(), 4u);
    // size is PARAM.SFO plus 11 bytes, from STATE (3), ICON0.PNG (3) and sub/deep (5), and files
    // is those four. modified is STATE's 1000, not PARAM.SFO's 2000. The icon is ICON0.PNG's bytes
    // as a data URL.
    const Json first = to_json(slots[0]);
    EXPECT_EQ(first, Json::parse(R"({"side": "port", "user": "00000001", "name": "NPQR47213-A",
        "path": ")" + a.string() +
                                 R"(", "title": "Vesperun", "subtitle": "Act 2",
        "detail": "a\nb", "modified": 1000, "size": )" +
                                 std::to_string(fs::file_size(a / "PARAM.SFO") + 11) +
                                 R"(, "files": 4, "icon": "data:image/png;base64,cG5n",
        "stateHash": "e71fa2190541574b", "sfo": "binary"})"));
    // The first key must be "side", so key order in the JSON record is checked too.
    EXPECT_EQ(first.begin().key(), "side");
    EXPECT_EQ(slots[1].modified, 3000u); // no STATE: PARAM.SFO's time
    EXPECT_EQ(slots[1].sfo, "text");
    EXPECT_EQ(slots[1].title, "Text form");
    EXPECT_EQ(slots[1].detail, "one\ntwo");
    // An empty folder still counts as a slot, with zero counts, null icon and hash, and sfo
    // "none".
    EXPECT_EQ(to_json(slots[2]), Json::parse(R"({"side": "port", "user": "00000001",
        "name": "NPQR47213-C", "path": ")" + empty.string() +
                                             R"(", "title": "", "subtitle": "",
        "detail": "", "modified": 0, "size": 0, "files": 0, "icon": null, "stateHash": null,
        "sfo": "none"})"));
    EXPECT_EQ(slots[3].modified, 200u); // neither: the newest file
    // With Icons::Without the icon is not filled.
    EXPECT_FALSE(slots_in(folder, Side::Port, kPortUser, Icons::Without)[0].icon);
    EXPECT_TRUE(slots_in(temp / "missing", Side::Port, kPortUser, Icons::With).empty());
}

TEST(Slots, Rpcs3UsersAndTheLastSave) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    for (const char* user : {"00000002", "00000001", "1x", "abc"})
        fs::create_directories(at.rpcs3_home / user);
    write_text(at.rpcs3_home / "3", "");
    // Only folders are listed, in sorted order: the file named 3 and the folder abc are left out,
    // while 1x is kept.
    EXPECT_EQ(rpcs3_users(at), (std::vector<std::string>{"00000001", "00000002", "1x"}));
    rpcs3_slot(at.rpcs3_savedata("00000002") / "NPQR47213-A", "two", {});
    rpcs3_slot(at.rpcs3_savedata("00000001") / "NPQR47213-B", "one", {});
    // Slots are ordered by user first: 00000001's slot B comes before 00000002's slot A.
    const auto rpcs3 = list_slots(at, Side::Rpcs3, Icons::Without);
    ASSERT_EQ(rpcs3.size(), 2u);
    EXPECT_EQ(rpcs3[0].user, "00000001");
    EXPECT_EQ(rpcs3[1].name, "NPQR47213-A");

    Settings settings;
    settings.extraEnv = "PS3_GAMEDATA_ROOT=" + at.port.string();
    // With no port saves at all, last_save returns nothing.
    EXPECT_FALSE(last_save(settings, Places{}));
    for (const char* name : {"NPQR47213-B", "NPQR47213-C", "NPQR47213-A"}) {
        write_files(at.port_savedata() / name, {{"STATE", name}});
        set_mtime(at.port_savedata() / name / "STATE", 5000);
    }
    // Slot A is pulled back to 4999, leaving B and C tied at 5000.
    set_mtime(at.port_savedata() / "NPQR47213-A/STATE", 4999);
    const auto last = last_save(settings, Places{});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name, "NPQR47213-C"); // equal times: the later name
    EXPECT_FALSE(last->icon);
}
