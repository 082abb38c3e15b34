/*
 * Tests the trophy reader. trp_entries splits a TROPHY.TRP package into named entries,
 * text_file_for picks the language's text entry, and parse_text, tag and attr read the title and
 * trophies. parse_unlocked reads unlock times, and list joins a copy's package, the unlock record
 * in the game data folder and the icons into one TrophyList. The helpers build packages in memory:
 * a 64-byte header with the entry count at byte 16 and the entry size at 20, then 64-byte entries,
 * then the data. Bad or hostile input is checked to give fewer entries, plain errors or bounded
 * answers.
 */
#include "app/byte_reader.hpp"
#include "content/trophies.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace testing_support;
using namespace trophies;
namespace fs = std::filesystem;

namespace {

// Writes value big-endian into width bytes starting at at, most significant byte first; for
// example, 0x0102 with width 4 becomes 00 00 01 02. out must already be long enough, since
// operator[] never grows it.
void put_be(std::string& out, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

// A TROPHY.TRP: 64-byte header, 64-byte entries (name, start, length, padding), data.
std::string package(const std::vector<std::pair<std::string, std::string>>& files) {
    const size_t entry_size = 64;
    std::string out(64 + entry_size * files.size(), '\0');
    out.replace(0, 4, "\xDC\xA2\x4D\x00", 4);
    // The entry count and entry size are big-endian 4-byte fields at bytes 16 and 20.
    put_be(out, 16, files.size(), 4);
    put_be(out, 20, entry_size, 4);
    for (size_t i = 0; i < files.size(); ++i) {
        const size_t entry = 64 + i * entry_size;
        // The name goes into the zeroed entry without a terminator; the zero bytes after it pad it
        // out to 32 bytes.
        out.replace(entry, files[i].first.size(), files[i].first);
        // out.size() is where this entry's data will begin, because the data is appended right
        // after. With one entry, the data starts at 64 + 64 = 128. The 8-byte start and length sit
        // at bytes 32 and 40 of the entry.
        put_be(out, entry + 32, out.size(), 8);
        put_be(out, entry + 40, files[i].second.size(), 8);
        out += files[i].second;
    }
    return out;
}

// Returns entry names in package order.
std::vector<std::string> entry_names(std::string_view bytes) {
    std::vector<std::string> names;
    for (const auto& entry : trp_entries(byte_span(bytes)))
        names.push_back(entry.name);
    return names;
}

// Wraps trophies in a minimal trophyconf document with the given title-name.
std::string trophy_text(std::string_view title, std::string_view trophies) {
    return "<?xml version=\"1.0\"?><trophyconf version=\"1.0\"><title-name>" + std::string(title) +
           "</title-name>" + std::string(trophies) + "</trophyconf>";
}

// One trophy of grade B with detail D and the given name.
std::string one_trophy(std::string_view id, std::string_view name = "N") {
    return "<trophy id=\"" + std::string(id) + "\" ttype=\"B\"><name>" + std::string(name) +
           "</name><detail>D</detail></trophy>";
}

// A copy's file system folder with a package in PS3_GAME/TROPDIR/<folder>.
fs::path disc_copy(const TempDir& dir, const std::string& folder, const std::string& trp) {
    const auto vfs = dir / "vfs";
    write_text(vfs / "PS3_GAME/TROPDIR" / folder / "TROPHY.TRP", trp);
    return vfs;
}

} // namespace

TEST(TrophyPackage, reads_entries_and_stops_at_the_end_of_the_file) {
    const std::string full = package({{"A", "aa"}, {"B", "bb"}, {"C", "cc"}, {"D", "dd"}});
    // Say ten entries, and cut the file right after the third entry's 48 read bytes.
    std::string cut = full.substr(0, 64 + 2 * 64 + 48);
    // The header now claims ten entries, so the reader must stop at the end of the file rather
    // than trust the count.
    put_be(cut, 16, 10, 4);
    // Their data now lies past the end, so point each entry at the header's first bytes.
    for (int i = 0; i < 3; ++i) {
        put_be(cut, 64 + i * 64 + 32, 0, 8);
        put_be(cut, 64 + i * 64 + 40, 4, 8);
    }
    // Only the three entries whose 48 bytes fit are read. The third entry's padding lies past the
    // end and is not needed.
    EXPECT_EQ(entry_names(cut), (std::vector<std::string>{"A", "B", "C"}));
    // From the full package, the fourth entry's data is exactly the 2 bytes it was given.
    const auto entries = trp_entries(byte_span(full));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(std::string(entries[3].data.begin(), entries[3].data.end()), "dd");
}

TEST(TrophyPackage, leaves_out_entries_whose_data_runs_past_the_end) {
    // Header: magic, then zeros up to the entry count.
    std::string trp = bytes_of({0xDC, 0xA2, 0x4D, 0x00,             // magic
                                0,    0,    0,    1,                // version (not read)
                                0,    0,    0,    0,    0, 0, 0, 0, // file size (not read)
                                0,    0,    0,    3,                // three entries
                                0,    0,    0,    48}); // 48 bytes per entry, the least allowed
    // The header is padded to 64 bytes, so the three 48-byte entries end at 64 + 3 × 48 = 208.
    trp.resize(64, '\0');
    // Entry 0, "BIG": start 0xFFFFFFFFFFFFFFF0, length 0x20 (start + length overflows).
    std::string e0 = "BIG" + std::string(29, '\0') +
                     bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, // start
                               0, 0, 0, 0, 0, 0, 0, 0x20});                    // length
    // Entry 1, "LONG": start 0, length 1000 (past the 208-byte file).
    std::string e1 = "LONG" + std::string(28, '\0') +
                     bytes_of({0, 0, 0, 0, 0, 0, 0, 0,         // start
                               0, 0, 0, 0, 0, 0, 0x03, 0xE8}); // length 1000
    // Entry 2: a 32-byte name without NUL; start 0, length 208 (exactly the file).
    std::string e2 = std::string(32, 'N') + bytes_of({0, 0, 0, 0, 0, 0, 0, 0,      // start
                                                      0, 0, 0, 0, 0, 0, 0, 0xD0}); // length 208
    trp += e0 + e1 + e2;
    ASSERT_EQ(trp.size(), 208u);
    // BIG's start plus length wraps past 64 bits, and LONG runs past the end, so both are dropped.
    // N's 32-byte name has no NUL and keeps all 32 characters, and its 208 bytes fit exactly.
    EXPECT_EQ(entry_names(trp), (std::vector<std::string>{std::string(32, 'N')}));
}

TEST(TrophyPackage, bad_headers_give_no_entries) {
    const std::string good = package({{"TROP.SFM", "x"}});
    std::string bad_magic = good;
    // Changing one byte of the magic is enough to reject the package.
    bad_magic[3] = 1;
    std::string small_entries = good;
    // 47 is one below the least entry size of 48.
    put_be(small_entries, 20, 47, 4);
    // A header cut to 63 bytes and an empty input give no entries either.
    for (const std::string& bytes : {bad_magic, small_entries, good.substr(0, 63), std::string()})
        EXPECT_TRUE(entry_names(bytes).empty());
    EXPECT_EQ(entry_names(good), (std::vector<std::string>{"TROP.SFM"}));
}

TEST(TrophyText, language_chooses_the_text_file_by_its_first_two_letters) {
    // Only an exact lower-case two-letter prefix maps to a numbered file, so pt-BR maps like pt.
    // JA, a single letter, an empty code and en all fall back to TROP.SFM.
    const std::pair<const char*, const char*> cases[] = {
        {"pt", "TROP_07.SFM"}, {"pt-BR", "TROP_07.SFM"}, {"ja", "TROP_00.SFM"},
        {"zh", "TROP_11.SFM"}, {"pl", "TROP_16.SFM"},    {"en", "TROP.SFM"},
        {"JA", "TROP.SFM"},    {"p", "TROP.SFM"},        {"", "TROP.SFM"},
    };
    for (const auto& [lang, file] : cases)
        EXPECT_EQ(text_file_for(lang), file) << lang;
}

TEST(TrophyText, reads_title_and_trophies_with_plain_text_searches) {
    // Entities are decoded once, so &amp;lt; becomes &lt; and not <. The id +5 reads as 5. x1,
    // 4294967296 (one past 32 bits), an empty id, a lone +, -5 and a trophy with no id are
    // dropped, as is the trophyset element. That leaves 3, 5 and 4294967295.
    const std::string text = trophy_text(
        "Tom &amp; Jerry",
        "<trophy id=\"003\" hidden=\"yes\" ttype=\"G\" pid=\"000\"><name>A &amp;lt; B</name>"
        "<detail>&quot;x&quot; &apos;y&apos; &lt;z&gt;</detail></trophy>"
        "<trophy id=\"+5\" hidden=\"no\"></trophy>" // no grade, name or detail
        "<trophy id=\"x1\"><name>bad</name></trophy>" +
            one_trophy("4294967296") + one_trophy("4294967295", "max") + one_trophy("") +
            one_trophy("+") + one_trophy("-5") + "<trophy ttype=\"B\"></trophy>" +
            "<trophyset>not a trophy</trophyset>");
    const TrophyList list = parse_text(text);
    EXPECT_EQ(list.title, "Tom & Jerry");
    ASSERT_EQ(list.trophies.size(), 3u);
    // hidden="yes" becomes true. With no unlock record and no icon, unlockedAt is 0 and the icon
    // is empty.
    EXPECT_EQ(to_json(list.trophies[0]), (Json{{"id", 3},
                                               {"grade", "G"},
                                               {"name", "A &lt; B"},
                                               {"detail", "\"x\" 'y' <z>"},
                                               {"hidden", true},
                                               {"unlockedAt", 0},
                                               {"icon", ""}}));
    // An absent grade, name or detail becomes an empty string, and hidden="no" is false.
    EXPECT_EQ(to_json(list.trophies[1]), (Json{{"id", 5},
                                               {"grade", ""},
                                               {"name", ""},
                                               {"detail", ""},
                                               {"hidden", false},
                                               {"unlockedAt", 0},
                                               {"icon", ""}}));
    EXPECT_EQ(list.trophies[2].id, 4294967295u);
    // A document with no title-name gives an empty title instead of failing.
    EXPECT_EQ(parse_text("<trophyconf>").title, "");
}

TEST(TrophyText, tag_and_attr_take_the_first_match) {
    EXPECT_EQ(tag("<a>1</a><a>2</a>", "a"), "1");
    // An opening tag with no closing tag is no match.
    EXPECT_EQ(tag("<a>open", "a"), std::nullopt);
    // The closing tag has to come after the opening one.
    EXPECT_EQ(tag("</a><a>", "a"), std::nullopt);
    // The plain search also matches the end of a longer attribute name.
    EXPECT_EQ(attr("pid=\"9\" id=\"1\"", "id"), "9");
    // A value with no closing quote is no match.
    EXPECT_EQ(attr("id=\"1", "id"), std::nullopt);
    // Only double quotes delimit a value.
    EXPECT_EQ(attr("id='1'", "id"), std::nullopt);
}

TEST(UnlockRecord, parse_unlocked_reads_a_plain_decimal_member) {
    // The name must appear in double quotes, spaces and newlines may surround the colon, and the
    // value must be an unsigned decimal that fits in 64 bits. UINT64_MAX is accepted and one more
    // is rejected.
    const std::tuple<const char*, const char*, std::optional<uint64_t>> cases[] = {
        {R"("id": 3, "timestamp": 9})", "id", 3},
        {R"("timestamp" :
             1700000000})",
         "timestamp", 1700000000},
        {R"("id": 18446744073709551615})", "id", UINT64_MAX},
        {R"("id": 18446744073709551616})", "id", std::nullopt}, // beyond 64 bits
        {R"("id": "3")", "id", std::nullopt},                   // quoted text
        {R"("id" 3)", "id", std::nullopt},                      // no colon
        {R"("id": -3)", "id", std::nullopt},
        {R"("id":)", "id", std::nullopt},
        {R"(id: 3)", "id", std::nullopt}, // name without quotes
    };
    for (const auto& [piece, name, expected] : cases)
        EXPECT_EQ(parse_unlocked(piece, name), expected) << piece;
}

TEST(TrophyList, joins_the_package_the_unlock_record_and_the_icons) {
    TempDir dir;
    // Icons are matched by TROP plus the id padded to three digits, in any case. So trop007.png
    // serves 7 and TROP1000.PNG serves 1000, while TROP3.PNG serves no trophy.
    const std::string text = trophy_text("Set", one_trophy("3") + one_trophy("7") +
                                                    one_trophy("1000") + one_trophy("9"));
    const auto vfs = disc_copy(dir, "ABCD12345_00_00",
                               package({{"TROP.SFM", text},
                                        {"trop007.png", "PNG7"},
                                        {"TROP1000.PNG", "PNG1000"},
                                        {"TROP3.PNG", "short name, not trophy 3's"}}));
    const auto gamedata = dir / "gamedata";
    // The record's file is named after the commId. For the two id 3 pairs, the first wins. The
    // quoted "7" is ignored. 4294967305 is 2^32 + 9, whose low 32 bits give trophy 9 the time 8.
    write_text(gamedata / "trophies/ABCD12345.json", R"({"unlocked": [
        {"id": 3, "timestamp": 1700000000},
        {"id": 3, "timestamp": 5},
        {"id": "7", "timestamp": 6},
        {"id": 4294967305, "timestamp": 8}
    ]})");

    const auto result = list(vfs, gamedata, "en");
    ASSERT_TRUE(result) << result.error();
    // The commId is the TROPDIR folder name before its underscore suffix: ABCD12345_00_00 gives
    // ABCD12345.
    EXPECT_EQ(result->commId, "ABCD12345");
    EXPECT_EQ(result->title, "Set");
    ASSERT_EQ(result->trophies.size(), 4u);
    EXPECT_EQ(result->trophies[0].unlockedAt, 1700000000u); // the first pair wins
    EXPECT_EQ(result->trophies[0].icon, "");
    EXPECT_EQ(result->trophies[1].unlockedAt, 0u); // quoted id ignored
    // An icon is a PNG data URL holding the base64 of its entry's bytes.
    EXPECT_EQ(result->trophies[1].icon, "data:image/png;base64,UE5HNw==");
    EXPECT_EQ(result->trophies[2].icon, "data:image/png;base64,UE5HMTAwMA==");
    EXPECT_EQ(result->trophies[3].unlockedAt, 8u); // the id's low 32 bits
}

TEST(TrophyList, a_bare_list_record_loses_its_first_object) {
    TempDir dir;
    const auto vfs = disc_copy(
        dir, "SET", package({{"TROP.SFM", trophy_text("", one_trophy("1") + one_trophy("2"))}}));
    // When the record is a top-level array, trophy 1's object yields no time, while trophy 2's
    // yields 20.
    write_text(dir / "gd/trophies/SET.json",
               R"([{"id": 1, "timestamp": 10}, {"id": 2, "timestamp": 20}])");
    const auto result = list(vfs, dir / "gd", "en");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->trophies[0].unlockedAt, 0u);
    EXPECT_EQ(result->trophies[1].unlockedAt, 20u);

    // A record that is not UTF-8 gives no unlock times and no error.
    write_text(dir / "gd/trophies/SET.json",
               "{\"x\": {\"id\": 2, \"timestamp\": 20, \"n\": \"\xFF\"}}");
    // Invalid UTF-8 in the record leaves every time at 0, yet the list itself still succeeds.
    EXPECT_EQ(list(vfs, dir / "gd", "en")->trophies[1].unlockedAt, 0u);
}

TEST(TrophyList, language_file_falls_back_to_trop_sfm_in_any_case) {
    TempDir dir;
    const auto vfs = disc_copy(dir, "S",
                               package({{"trop.sfm", trophy_text("Main", "")},
                                        {"TROP_07.SFM", trophy_text("Portugues", "")},
                                        {"trop_02.sfm", trophy_text("Francais", "")}}));
    // Entry names match in any case. pt-BR finds TROP_07.SFM and fr finds trop_02.sfm. de has no
    // entry of its own in this package, so it falls back to trop.sfm.
    EXPECT_EQ(list(vfs, dir / "gd", "pt-BR")->title, "Portugues");
    EXPECT_EQ(list(vfs, dir / "gd", "fr")->title, "Francais");
    EXPECT_EQ(list(vfs, dir / "gd", "de")->title, "Main");
}

TEST(TrophyList, prefers_the_disc_folder_and_names_its_failures) {
    TempDir dir;
    const auto vfs = dir / "vfs";
    // With no TROPDIR on the disc or in any package folder, list answers this error rather than an
    // empty list.
    EXPECT_EQ(list(vfs, dir / "gd", "en").error(), "no TROPHY.TRP in the installed game");

    // A folder that is not a set (no TROPHY.TRP) is passed over.
    fs::create_directories(vfs / "dev_hdd0/game/A/TROPDIR/EMPTY");
    write_text(vfs / "dev_hdd0/game/B/TROPDIR/HDD_00/TROPHY.TRP",
               package({{"TROP.SFM", trophy_text("hdd", "")}}));
    // With no set on the disc, the package folder's set is used, and HDD_00 gives the commId HDD.
    EXPECT_EQ(list(vfs, dir / "gd", "en")->commId, "HDD");

    write_text(vfs / "PS3_GAME/TROPDIR/DISC/TROPHY.TRP",
               package({{"TROP.SFM", trophy_text("disc", "")}}));
    // A set on the disc wins over the one in the package folder.
    EXPECT_EQ(list(vfs, dir / "gd", "en")->title, "disc");

    // A package with no TROP.SFM entry and a file too short to hold a header both give the same
    // error.
    write_text(vfs / "PS3_GAME/TROPDIR/DISC/TROPHY.TRP", package({{"TROPCONF.SFM", "x"}}));
    EXPECT_EQ(list(vfs, dir / "gd", "en").error(), "TROPHY.TRP has no TROP.SFM");
    write_text(vfs / "PS3_GAME/TROPDIR/DISC/TROPHY.TRP", "short");
    EXPECT_EQ(list(vfs, dir / "gd", "en").error(), "TROPHY.TRP has no TROP.SFM");
}

TEST(TrophyList, reads_the_stand_in_copy) {
    TempDir dir;
    const auto vfs = dir / "vfs";
    fs::create_directories(vfs / "dev_hdd0/game");
    // make_copy's result is moved to where list looks for a package folder. The language pt
    // selects its Portuguese text, and every icon comes out as a PNG data URL.
    fs::rename(make_copy(dir.path()), vfs / "dev_hdd0/game/NPQR47213");
    const auto result = list(vfs, dir / "gd", "pt");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->commId, "NPWR04721");
    EXPECT_EQ(result->title, "Vesperun");
    ASSERT_EQ(result->trophies.size(), 4u);
    EXPECT_EQ(result->trophies[1].name, "Lanternas & Cinzas");
    EXPECT_TRUE(result->trophies[2].hidden);
    EXPECT_EQ(result->trophies[3].grade, "B");
    for (const auto& trophy : result->trophies)
        EXPECT_TRUE(trophy.icon.starts_with("data:image/png;base64,iVBORw0KGgo")) << trophy.id;
}

TEST(TrophyList, list_trophies_reads_the_installed_copy_named_by_the_settings) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    const auto root = data_root_of(home);
    const auto tree = home / "tree";
    // launcher.json names tree and pt-BR. Before anything is built there, the command fails with
    // the tree's path and no install.json.
    write_text(root / "launcher.json",
               Json{{"installDir", tree.string()}, {"gameLang", "pt-BR"}}.dump());
    EXPECT_EQ(run_table_command("list_trophies", Json::object()).error(),
              tree.string() + ": no install.json");

    // A development tree: a built game and the copy's file system folder.
    write_script(tree / "vesperun1-lle/build/Vesperun1Recomp", "exit 0");
    // The package sits in the vesperun1/vfs folder next to the port, which is where the copy of
    // this development tree is read from.
    write_text(tree / "vesperun1/vfs/PS3_GAME/TROPDIR/NPWR1_00/TROPHY.TRP",
               package({{"TROP.SFM", trophy_text("en", one_trophy("1"))},
                        {"TROP_07.SFM", trophy_text("pt", one_trophy("1", "Um"))}}));
    // The record is named after the commId NPWR1, and its array's key is u rather than unlocked.
    // The answer then carries the pt-BR text Um and the unlock time 42.
    write_text(root / "gamedata/trophies/NPWR1.json", R"({"u": [{"id": 1, "timestamp": 42}]})");
    const auto answer = run_table_command("list_trophies", Json::object());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, Json::parse(R"({"commId": "NPWR1", "title": "pt", "trophies": [
        {"id": 1, "grade": "B", "name": "Um", "detail": "D", "hidden": false,
         "unlockedAt": 42, "icon": ""}]})"));
}

// A small package can't become a huge answer: entries may share one picture,
// and the text may list thousands of trophies with endless names. What is
// kept is bounded: 512 trophies, names of 256 bytes, details of 1024, icons of
// at most 512 KiB and 16 MiB together.
TEST(TrophyList, a_hostile_package_gives_a_bounded_answer) {
    // Builds a package with one TROP.SFM entry and numbered TROP000.PNG-style entries that all
    // point at the same picture_bytes bytes. A small file can thus claim many large icons.
    const auto shared_package = [](const std::string& text, size_t picture_bytes, int pictures) {
        const size_t entries = 1 + static_cast<size_t>(pictures);
        std::string out(64 + 64 * entries, '\0');
        out.replace(0, 4, "\xDC\xA2\x4D\x00", 4);
        put_be(out, 16, entries, 4);
        put_be(out, 20, 64, 4);
        const size_t text_at = out.size(), picture_at = text_at + text.size();
        out.replace(64, 8, "TROP.SFM");
        put_be(out, 64 + 32, text_at, 8);
        put_be(out, 64 + 40, text.size(), 8);
        for (int id = 0; id < pictures; ++id) {
            char name[32];
            std::snprintf(name, sizeof name, "TROP%03d.PNG", id);
            const size_t entry = 64 + 64 * (1 + static_cast<size_t>(id));
            out.replace(entry, std::strlen(name), name);
            put_be(out, entry + 32, picture_at, 8); // every picture is the same bytes
            put_be(out, entry + 40, picture_bytes, 8);
        }
        return out + text + std::string(picture_bytes, 'p');
    };
    std::string trophies;
    // 1000 trophies with 10000-byte names, plus a 5000-byte title, all well past the caps.
    for (int id = 0; id < 1000; ++id)
        trophies += one_trophy(std::to_string(id), std::string(10000, 'n'));
    const std::string text = trophy_text(std::string(5000, 't'), trophies);

    TempDir dir;
    // 400 KiB pictures pass the 512 KiB per-icon cap, but the 16 MiB total (16384 KiB) allows only
    // 40 of them: 40 × 400 = 16000 KiB, and a 41st would reach 16400. 600 KiB pictures are over
    // the per-icon cap, so none is kept.
    for (const auto& [picture, with_icons] : {std::pair{400u << 10, 40u}, {600u << 10, 0u}}) {
        const auto vfs = disc_copy(dir, "SET", shared_package(text, picture, 1000));
        // No game data folder is given, so no unlock record is read.
        const auto result = list(vfs, std::nullopt, "en");
        ASSERT_TRUE(result) << result.error();
        // The 5000-byte title is cut to 256 bytes, like the names.
        EXPECT_EQ(result->title.size(), 256u);
        ASSERT_EQ(result->trophies.size(), 512u);
        EXPECT_EQ(result->trophies[0].name.size(), 256u);
        const auto icons = std::ranges::count_if(result->trophies,
                                                 [](const Trophy& t) { return !t.icon.empty(); });
        EXPECT_EQ(static_cast<uint32_t>(icons), with_icons) << picture;
        // The JSON stays under 24 MiB, since the base64 of 16000 KiB of icons is about 20.8 MiB
        // and the capped text adds little.
        EXPECT_LT(json_text(to_json(*result)).size(), 24u << 20);
    }
}
