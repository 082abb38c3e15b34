#include "app/byte_reader.hpp"
#include "formats/pfd.hpp"
#include "formats/psf.hpp"
#include "formats/sfo.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace testing_support;
using namespace std::string_literals;

namespace {

std::optional<std::vector<PsfEntry>> parse(const std::string& s) {
    return psf_parse(byte_span(s));
}

std::string write(std::vector<PsfEntry> entries) {
    auto out = psf_write(std::move(entries));
    EXPECT_TRUE(out) << out.error();
    return out.value_or("");
}

PsfEntry text(std::string key, std::string data, uint32_t max) {
    return {std::move(key), std::move(data), max, kPsfText};
}

void put_u32(std::string& s, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

const PsfEntry* find(const std::vector<PsfEntry>& entries, std::string_view key) {
    for (const auto& e : entries) {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

// One entry, ID = "ab" in a slot of 4; 44 bytes.
const std::string kOneEntry = bytes_of({
    0x00, 'P',  'S',  'F',  // magic
    0x01, 0x01, 0x00, 0x00, // version
    36,   0,    0,    0,    // @8  key table start
    40,   0,    0,    0,    // @12 data table start
    1,    0,    0,    0,    // @16 entry count
    0,    0,                // @20 key offset
    0x04, 0x02,             // @22 format: UTF-8 text
    3,    0,    0,    0,    // @24 length in use
    4,    0,    0,    0,    // @28 reserved size
    0,    0,    0,    0,    // @32 value offset
    'I',  'D',  0,    0,    // @36 key table: "ID", NUL, padding
    'a',  'b',  0,    0,    // @40 data table: "ab", NUL, padding
});

} // namespace

void PrintTo(const PsfEntry& e, std::ostream* os) {
    *os << "{" << testing::PrintToString(e.key) << ", " << testing::PrintToString(e.data)
        << ", max " << e.max << ", fmt " << e.fmt << "}";
}

TEST(Psf, WriteSortsKeysPadsTheKeyTableAndEachValue) {
    // Given in the wrong order; DETAIL's 5 bytes sit in a slot of 8.
    const std::string out = write(
        {text("TITLE", "T\0"s, 4), text("SUB_TITLE", "ab\0"s, 4), text("DETAIL", "Hello", 8)});
    const std::string expected = bytes_of({
        0x00, 'P',  'S',  'F',  // magic
        0x01, 0x01, 0x00, 0x00, // version
        68,   0,    0,    0,    // key table start: 20 + 3 * 16
        92,   0,    0,    0,    // data table start: 68 + 24
        3,    0,    0,    0,    // count
        0,    0,    0x04, 0x02, 5,   0,   0,   0,   8,   0,
        0,    0,    0,    0,    0,   0, // DETAIL at key 0, data 0
        7,    0,    0x04, 0x02, 3,   0,   0,   0,   4,   0,
        0,    0,    8,    0,    0,   0, // SUB_TITLE at key 7, data 8
        17,   0,    0x04, 0x02, 2,   0,   0,   0,   4,   0,
        0,    0,    12,   0,    0,   0,                     // TITLE at key 17, data 12
        'D',  'E',  'T',  'A',  'I', 'L', 0,                // key table, 23 bytes ...
        'S',  'U',  'B',  '_',  'T', 'I', 'T', 'L', 'E', 0, //
        'T',  'I',  'T',  'L',  'E', 0,                     //
        0,                                                  // ... padded to 24
        'H',  'e',  'l',  'l',  'o', 0,   0,   0,           // 5 bytes + 3 zero
        'a',  'b',  0,    0,                                //
        'T',  0,    0,    0,                                //
    });
    EXPECT_EQ(out, expected);

    const auto back = parse(out);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ((*back)[0], text("DETAIL", "Hello", 8)); // padding is not part of the value
    EXPECT_EQ(write(*back), out);
}

TEST(Psf, ParseWriteKeepsEntriesAndDropsUncoveredBytes) {
    // The one-entry file with junk in its padding and a max smaller than the length.
    std::string in = kOneEntry;
    in[43] = 'x';       // slack after the value
    put_u32(in, 28, 1); // reserved size 1 < length 3
    in += "trailing junk";
    const auto entries = parse(in);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0], text("ID", "ab\0"s, 3));
    std::string clean = kOneEntry;
    put_u32(clean, 28, 3);
    clean.resize(43); // the value fills its 3-byte slot exactly
    EXPECT_EQ(write(*entries), clean);

    EXPECT_EQ(write({}),
              bytes_of({0, 'P', 'S', 'F', 1, 1, 0, 0, 20, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(parse(write({})), std::vector<PsfEntry>{});
}

TEST(Psf, ReservedSizePastTheEndIsCutToTheFile) {
    std::string in = kOneEntry;
    put_u32(in, 28, 0xFFFFFFFF); // a damaged reserved size
    const auto entries = parse(in);
    ASSERT_TRUE(entries);
    EXPECT_EQ((*entries)[0].max, 4u); // what is left from the value to the end
    EXPECT_EQ(write(*entries), kOneEntry);
}

TEST(Psf, HostileHeadersAndRecordsRefuseTheWholeFile) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"19 bytes", [](std::string& s) { s.resize(19); }},
        {"other magic", [](std::string& s) { s[3] = 'X'; }},
        {"count past the buffer", [](std::string& s) { put_u32(s, 16, 2); }},
        {"key at the very end", [](std::string& s) { s[20] = 8; }},
        {"key start wraps in 32 bits",
         [](std::string& s) {
             put_u32(s, 8, 0xFFFFFFFF); // + key offset 37 would wrap to 36
             s[20] = 37;
         }},
        {"key without NUL",
         [](std::string& s) {
             s.resize(42);      // ends with "ab"
             put_u32(s, 8, 40); // key starts at "ab"
             put_u32(s, 24, 2); // value "ab" itself fits
         }},
        {"value runs past the end", [](std::string& s) { put_u32(s, 24, 5); }},
        {"huge length", [](std::string& s) { put_u32(s, 24, 0xFFFFFFFF); }},
        {"value offset wraps in 32 bits", [](std::string& s) { put_u32(s, 32, 0xFFFFFFFF); }},
        {"data start wraps in 32 bits",
         [](std::string& s) {
             put_u32(s, 12, 0xFFFFFFF0);
             put_u32(s, 32, 0x38); // the 32-bit sum would be 40
         }},
    };
    ASSERT_TRUE(parse(kOneEntry));
    for (const auto& c : cases) {
        std::string s = kOneEntry;
        c.damage(s);
        EXPECT_FALSE(parse(s)) << c.what;
    }
}

TEST(Psf, CountIsCappedAt512AndZeroIsEmpty) {
    std::vector<PsfEntry> many;
    for (int i = 0; i < 512; ++i)
        many.push_back(PsfEntry::integer("K" + std::to_string(1000 + i), i));
    std::string file = write(many);
    put_u32(file, 16, 100000); // claims far more records than the file holds
    const auto entries = parse(file);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 512u);

    std::string empty = kOneEntry;
    put_u32(empty, 16, 0);
    EXPECT_EQ(parse(empty), std::vector<PsfEntry>{});
}

TEST(Psf, WriteRefusesKeysBeyondSixteenBitOffsets) {
    std::vector<PsfEntry> entries;
    for (int i = 0; i < 6000; ++i) // 6000 keys of 11 bytes + NUL: 72000 bytes
        entries.push_back(PsfEntry::integer("*FILE" + std::to_string(100000 + i), 0));
    EXPECT_FALSE(psf_write(entries));
    entries.resize(5000); // 60000 bytes
    EXPECT_TRUE(psf_write(entries));
}

// A key read lossily (invalid bytes become three-byte replacements) can grow
// past what the reader takes; writing it would give a file that no longer reads.
TEST(Psf, WriteRefusesKeysTheReaderWouldRefuse) {
    EXPECT_TRUE(psf_write({PsfEntry::integer(std::string(255, 'K'), 1)}));
    EXPECT_FALSE(psf_write({PsfEntry::integer(std::string(256, 'K'), 1)}));
}

TEST(PsfEntry, SetStrCutsToTheSlotWithoutSplittingACharacter) {
    const std::string a126(126, 'a');
    struct Case {
        uint32_t max;
        std::string text, data;
    };
    const std::vector<Case> cases = {
        {128, std::string(200, 'x'), std::string(127, 'x') + '\0'},
        {128, a126 + "\xC3\xA9zz", a126 + '\0'},            // byte 127 is the second half of é
        {129, a126 + "\xC3\xA9", a126 + "\xC3\xA9" + '\0'}, // ends right at the limit
        {5, "ab\xE2\x82\xAC", "ab"s + '\0'}, // € does not fit in 4 bytes after "ab"
        {4, "abc", "abc"s + '\0'},
        {1, "abc", "\0"s},
        {0, "abc", "\0"s},
    };
    for (const auto& c : cases) {
        PsfEntry entry{"K", "old", c.max, kPsfRawText};
        entry.set_str(c.text);
        EXPECT_EQ(entry.data, c.data) << c.max << " " << c.text;
        EXPECT_EQ(entry.max, c.max);
        EXPECT_EQ(entry.fmt, kPsfRawText);
    }
}

TEST(PsfEntry, AsStringReadsIntegersUnsignedAndTextsWithoutTrailingNuls) {
    const std::vector<std::pair<PsfEntry, std::string>> cases = {
        {{"K", bytes_of({0x2A, 0, 0, 0}), 4, kPsfInt}, "42"},
        {PsfEntry::integer("K", 0xFFFFFFFF), "4294967295"},
        {{"K", "Hello\0\0\0"s, 8, kPsfText}, "Hello"},
        {{"K", "ab\0"s, 3, kPsfInt}, "ab"}, // too short to be an integer
        {{"K", "a\xFF"s, 2, kPsfText}, "a\xEF\xBF\xBD"},
    };
    for (const auto& [entry, expected] : cases)
        EXPECT_EQ(entry.as_string(), expected);
}

TEST(Psf, StarredFilesListsTheMarkedOnes) {
    const auto flag = [](std::string key, uint32_t v) { return PsfEntry::integer(key, v); };
    EXPECT_FALSE(starred_files({text("TITLE", "x", 4)}));
    const auto files = starred_files({
        flag("*B", 1),
        flag("*A", 0),
        flag("*C", 257),              // first byte 1
        flag("*D", 256),              // first byte 0
        text("*E", "\x01\0\0\0"s, 4), // not an integer entry
        {"*F", "\x01", 4, kPsfInt},   // too short
        flag("X*", 1),
    });
    EXPECT_EQ(files, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(starred_files({flag("*A", 0)}), std::vector<std::string>{});
}

TEST(Sfo, TextFormReadsKeyLinesAndContinuations) {
    const std::vector<std::pair<std::string, SfoValues>> cases = {
        {"TITLE=A=B", {{"TITLE", "A=B"}}},
        {"TITLE=x\ntitle=y", {{"TITLE", "x\ntitle=y"}}},
        {"orphan\n=x\nTITLE=x", {{"TITLE", "x"}}},
        {"DETAIL=x\n\n", {{"DETAIL", "x\n"}}},
        {"DETAIL=one\r\ntwo\r\nA_1=\r\n", {{"A_1", ""}, {"DETAIL", "one\ntwo"}}},
        {"K=1\n=x\nK=2", {{"K", "2"}}},
        {"K=1\n=x\nL=2", {{"K", "1\n=x"}, {"L", "2"}}},
        {"K=\xFF", {{"K", "\xEF\xBF\xBD"}}},
        {"\0PSF\nTITLE=abcdefgh"s, {{"TITLE", "abcdefgh"}}}, // magic, but 19 bytes
        {"", {}},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(sfo_values(byte_span(in)), expected) << in;
}

TEST(Sfo, BinaryValuesLetTheLaterDuplicateWin) {
    std::string file =
        write({text("A", "first", 8), text("A", "second", 8), PsfEntry::integer("ATTRIBUTE", 7)});
    EXPECT_EQ(sfo_values(byte_span(file)), (SfoValues{{"A", "second"}, {"ATTRIBUTE", "7"}}));
}

TEST(Sfo, ReadSfoAndPreviousPfdGiveNothingForMissingFiles) {
    TempDir dir;
    EXPECT_FALSE(read_sfo(dir / "PARAM.SFO"));
    EXPECT_FALSE(previous_port_pfd(dir.path()));
    write_text(dir / "PARAM.SFO", "TITLE=Vesperun\n");
    write_text(dir / "PARAM.PFD", "DATA\nSYS-DATA\n");
    EXPECT_EQ(read_sfo(dir / "PARAM.SFO"), (SfoValues{{"TITLE", "Vesperun"}}));
    EXPECT_EQ(previous_port_pfd(dir.path()), (std::vector<std::string>{"DATA", "SYS-DATA"}));
    write_text(dir / "PARAM.PFD", bytes_of({0x00, 0x00, 0x00, 0x00, 0x50, 0x46, 0x44, 0x42}));
    EXPECT_FALSE(previous_port_pfd(dir.path())); // RPCS3's binary file
}

TEST(Pfd, TextListIsAllOrNothing) {
    const std::string n63(63, 'n');
    const std::vector<std::pair<std::string, std::optional<std::vector<std::string>>>> cases = {
        {"a\r\n  b  \n\n", std::vector<std::string>{"a", "b"}},
        {"", std::vector<std::string>{}},
        {n63, std::vector<std::string>{n63}},
        {n63 + "n", std::nullopt},
        {"a\n../x\n", std::nullopt},
        {"a\n..\n", std::nullopt},
        {"a:b", std::nullopt},
        {"a\\b", std::nullopt},
        {"a\0b"s, std::nullopt},
        {"caf\xC3", std::nullopt}, // cut UTF-8
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(text_pfd(byte_span(in)), expected) << in;
    EXPECT_EQ(pfd_text({"DATA", "SYS-DATA"}), "DATA\nSYS-DATA\n");
}

TEST(Pfd, SafeComponent) {
    EXPECT_TRUE(safe_component("DATA"));
    EXPECT_TRUE(safe_component("..."));
    EXPECT_TRUE(safe_component(std::string(255, 'x')));
    for (std::string bad :
         {""s, "."s, ".."s, std::string(256, 'x'), "a/b"s, "a:b"s, "a\\b"s, "a\0b"s})
        EXPECT_FALSE(safe_component(bad)) << bad;
}

TEST(Compose, WithoutTemplateFromTextBuildsAFreshSfo) {
    const std::string source = "TITLE=Vesperun\nSUB_TITLE=Chapter 2\nDETAIL=Line one\nline two\n"
                               "ATTRIBUTE=+7\nLIST_PARAM=SAVE01\n";
    const std::vector<std::string> files = {"DATA", "SYS-DATA/x"};
    const auto out = compose_rpcs3_sfo(byte_span(source), std::vector<std::string>{"SYS-DATA/x"},
                                       std::nullopt, files, "NPQR47213-SLOT01");
    ASSERT_TRUE(out) << out.error();
    const auto entries = parse(*out);
    ASSERT_TRUE(entries);

    std::vector<std::string> keys;
    for (const auto& e : *entries)
        keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"*DATA", "*SYS-DATA/x", "ACCOUNT_ID", "ATTRIBUTE",
                                              "CATEGORY", "DETAIL", "PARAMS", "PARAMS2",
                                              "PARENTAL_LEVEL", "RPCS3_BLIST", "SAVEDATA_DIRECTORY",
                                              "SAVEDATA_LIST_PARAM", "SUB_TITLE", "TITLE"}));
    EXPECT_EQ(*find(*entries, "RPCS3_BLIST"), text("RPCS3_BLIST", "DATA/SYS-DATA/x\0"s, 16));
    EXPECT_EQ(*find(*entries, "ACCOUNT_ID"),
              (PsfEntry{"ACCOUNT_ID", "0000000000000000", 16, 0x0004}));
    EXPECT_EQ(*find(*entries, "DETAIL"), text("DETAIL", "Line one\nline two\0"s, 1024));
    EXPECT_EQ(*find(*entries, "CATEGORY"), text("CATEGORY", "SD\0"s, 4));
    EXPECT_EQ(*find(*entries, "PARAMS2"), text("PARAMS2", "\0"s, 12));
    EXPECT_EQ(*find(*entries, "*DATA"), PsfEntry::integer("*DATA", 0));
    EXPECT_EQ(*find(*entries, "*SYS-DATA/x"), PsfEntry::integer("*SYS-DATA/x", 1));

    const SfoValues values = sfo_values(byte_span(*out));
    EXPECT_EQ(values.at("ATTRIBUTE"), "7");
    EXPECT_EQ(values.at("PARENTAL_LEVEL"), "0");
    EXPECT_EQ(values.at("SAVEDATA_DIRECTORY"), "NPQR47213-SLOT01");
    EXPECT_EQ(values.at("SAVEDATA_LIST_PARAM"), "SAVE01");
    EXPECT_EQ(values.at("SUB_TITLE"), "Chapter 2");
    EXPECT_EQ(values.at("TITLE"), "Vesperun");
}

TEST(Compose, TemplateIsKeptAndOnlyUpdated) {
    const std::string tmpl = write({
        {"TITLE", "Old title", 128, kPsfRawText}, // not UTF-8 text: left alone
        text("SUB_TITLE", "Old sub\0"s, 128),     // port's is empty: left alone
        text("DETAIL", "Old\0"s, 8),              // replaced, cut to its slot
        text("RPCS3_BLIST", "OLD\0"s, 4),
        PsfEntry::integer("*DATA", 0), // already known: flag kept
        PsfEntry::integer("*GONE", 1), // file no longer exists: kept
        {"UNKNOWN", "\x01\x02", 2, 0x1234},
    });
    const std::string source = "TITLE=New\nSUB_TITLE=\nDETAIL=New detail\n";
    const std::vector<std::string> files = {"DATA", "NEW"};
    const auto out = compose_rpcs3_sfo(byte_span(source), std::vector<std::string>{"DATA", "NEW"},
                                       byte_span(tmpl), files, "SLOT");
    ASSERT_TRUE(out) << out.error();
    const auto entries = parse(*out);
    ASSERT_TRUE(entries);
    const auto before = *parse(tmpl);
    ASSERT_EQ(entries->size(), before.size() + 1);
    for (const auto& old : before) {
        if (old.key != "DETAIL") {
            EXPECT_EQ(*find(*entries, old.key), old);
        }
    }
    EXPECT_EQ(*find(*entries, "DETAIL"), text("DETAIL", "New det\0"s, 8));
    EXPECT_EQ(*find(*entries, "*NEW"), PsfEntry::integer("*NEW", 1));
}

TEST(Compose, BinarySourceNamesItsOwnProtectedFiles) {
    const std::vector<PsfEntry> source_entries = {
        text("TITLE", "Vesperun\0"s, 128),
        PsfEntry::integer("*DATA", 1),
    };
    const std::string source = write(source_entries);
    const std::string unusable = "not a container";
    const std::vector<std::string> port_list = {"OTHER"};

    // No usable template: the source goes over as it is.
    const auto copied = compose_rpcs3_sfo(byte_span(source), port_list, byte_span(unusable),
                                          {"DATA", "OTHER"}, "SLOT");
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, source);

    // With a template, flags for new files come from the source's `*` entries.
    const std::string tmpl = write({text("TITLE", "T\0"s, 128)});
    const auto updated =
        compose_rpcs3_sfo(byte_span(source), port_list, byte_span(tmpl), {"DATA", "OTHER"}, "SLOT");
    ASSERT_TRUE(updated);
    const auto entries = *parse(*updated);
    EXPECT_EQ(*find(entries, "TITLE"), text("TITLE", "Vesperun\0"s, 128));
    EXPECT_EQ(*find(entries, "*DATA"), PsfEntry::integer("*DATA", 1));
    EXPECT_EQ(*find(entries, "*OTHER"), PsfEntry::integer("*OTHER", 0));
}

TEST(Compose, TooManyFilesIsAnErrorNotACorruptFile) {
    std::vector<std::string> files;
    for (int i = 0; i < 6000; ++i)
        files.push_back("file" + std::to_string(100000 + i));
    const std::string source = "TITLE=x\n";
    EXPECT_FALSE(compose_rpcs3_sfo(byte_span(source), std::nullopt, std::nullopt, files, "SLOT"));
}

TEST(PortSfo, WritesFiveKeysThatReadBackTheSame) {
    const SfoValues values = {
        {"TITLE", "Vesperun"}, {"SUB_TITLE", "Chapter 2"},        {"DETAIL", "one\ntwo"},
        {"ATTRIBUTE", "+7"},   {"SAVEDATA_LIST_PARAM", "SAVE01"}, {"PARAMS", "ignored"}};
    const std::string text = port_sfo_text(values);
    EXPECT_EQ(text, "TITLE=Vesperun\nSUB_TITLE=Chapter 2\nDETAIL=one\ntwo\nATTRIBUTE=7\n"
                    "LIST_PARAM=SAVE01\n");
    EXPECT_EQ(sfo_values(byte_span(text)), (SfoValues{{"ATTRIBUTE", "7"},
                                                      {"DETAIL", "one\ntwo"},
                                                      {"LIST_PARAM", "SAVE01"},
                                                      {"SUB_TITLE", "Chapter 2"},
                                                      {"TITLE", "Vesperun"}}));

    EXPECT_EQ(port_sfo_text({}), "TITLE=\nSUB_TITLE=\nDETAIL=\nATTRIBUTE=0\nLIST_PARAM=\n");
    const std::string both = port_sfo_text({{"LIST_PARAM", "A"}, {"SAVEDATA_LIST_PARAM", "B"}});
    EXPECT_EQ(sfo_values(byte_span(both)).at("LIST_PARAM"), "A");
}

TEST(PortSfo, AttributeIsAnUnsigned32BitDecimalOrZero) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"+7", "7"},         {"7", "7"},   {"-1", "0"}, {"abc", "0"}, {"", "0"},
        {"+", "0"},          {"++7", "0"}, {" 7", "0"}, {"7 ", "0"},  {"4294967295", "4294967295"},
        {"4294967296", "0"},
    };
    for (const auto& [in, out] : cases) {
        const std::string text = port_sfo_text({{"ATTRIBUTE", in}});
        EXPECT_EQ(sfo_values(byte_span(text)).at("ATTRIBUTE"), out) << in;
    }
}

// A small file must not claim more than it holds: keys that never end, and
// entries sharing one huge value, are refused before they cost memory (the
// key search stops after 255 bytes; the values kept never exceed the file).
TEST(Psf, CraftedTablesThatWouldCostMoreThanTheFileAreRefused) {
    constexpr uint32_t kCount = 512;
    constexpr uint32_t kBlob = 1u << 20;
    // Header, 512 records, then one region serving as key and data table.
    const auto crafted = [&](uint32_t key_offset_step, uint32_t length, char fill) {
        std::string s = bytes_of({0x00, 'P', 'S', 'F', 0x01, 0x01, 0x00, 0x00});
        const uint32_t table = 20 + 16 * kCount;
        s.resize(20 + 16 * kCount, '\0');
        put_u32(s, 8, table);  // key table start
        put_u32(s, 12, table); // data table start
        put_u32(s, 16, kCount);
        for (uint32_t i = 0; i < kCount; ++i) {
            const size_t at = 20 + 16 * i;
            s[at] = static_cast<char>((i * key_offset_step) & 0xFF); // key offset
            s[at + 1] = static_cast<char>((i * key_offset_step) >> 8);
            s[at + 2] = 0x04; // UTF-8 text
            s[at + 3] = 0x02;
            put_u32(s, at + 4, length); // length in use
            put_u32(s, at + 8, length); // reserved
            put_u32(s, at + 12, 0);     // every value at the same offset
        }
        s.append(kBlob, fill);
        return s;
    };
    // Keys that end only with the file: each would scan and keep about all of it.
    std::string long_keys = crafted(1, 4, 'A');
    long_keys.back() = '\0';
    EXPECT_FALSE(parse(long_keys));
    // A key of 100 bytes that are not UTF-8 is kept as 300 (one U+FFFD each):
    // past the limit too, or a rewrite of the file would not read back.
    std::string wide_keys = crafted(0, 4, '\x8A');
    wide_keys[20 + 16 * kCount + 100] = '\0';
    EXPECT_FALSE(parse(wide_keys));
    wide_keys[20 + 16 * kCount + 60] = '\0'; // 60 bytes, 180 kept: fine
    EXPECT_TRUE(parse(wide_keys));
    // Short keys ("A" then NUL, again and again), each value the whole region.
    std::string shared = crafted(2, kBlob - 16, '\0');
    for (size_t i = 20 + 16 * kCount; i < shared.size(); i += 2)
        shared[i] = 'A';
    EXPECT_FALSE(parse(shared));
    // The same keys with values side by side fit the file and are read.
    std::string fitting = shared;
    for (uint32_t i = 0; i < kCount; ++i) {
        put_u32(fitting, 20 + 16 * i + 4, 16);
        put_u32(fitting, 20 + 16 * i + 8, 16);
        put_u32(fitting, 20 + 16 * i + 12, 16 * i);
    }
    const auto entries = parse(fitting);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), kCount);
}
