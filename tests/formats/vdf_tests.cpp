#include "formats/vdf.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace std::string_literals;
using testing_support::bytes_of;

namespace {

Result<vdf::List> parse(const std::string& s) {
    return vdf::parse(byte_span(s));
}

std::string write(const vdf::List& list) {
    std::string out;
    vdf::write_list(out, list);
    return out;
}

// A shortcuts list with one shortcut holding every kind of value.
const std::string kShortcuts = bytes_of({
    0x00, 's',  'h',  'o',  'r',  't',  'c',  'u',  't',  's',  0x00,          // list "shortcuts"
    0x00, '0',  0x00,                                                          // list "0"
    0x02, 'a',  'p',  'p',  'i',  'd',  0x00, 0x01, 0xEE, 0xFF, 0xC0,          // appid 0xC0FFEE01
    0x01, 'A',  'p',  'p',  'N',  'a',  'm',  'e',  0x00,                      // AppName =
    'V',  'e',  's',  'p',  'e',  'r',  'u',  'n',  0x00,                      //   "Vesperun"
    0x01, 'E',  'x',  'e',  0x00, '"',  '/',  'g',  0xFF, '"',  0x00,          // Exe, not UTF-8
    0x01, 'e',  'x',  'e',  0x00, 'x',  0x00,                                  // same key again
    0x03, 'r',  '3',  0x00, 1,    2,    3,    4,                               // raw, 4 bytes
    0x04, 'r',  '4',  0x00, 5,    6,    7,    8,                               // raw, 4 bytes
    0x06, 'r',  '6',  0x00, 9,    10,   11,   12,                              // raw, 4 bytes
    0x07, 'L',  'a',  's',  't',  0x00, 1,    2,    3,    4,    5,    6, 7, 8, // raw, 8 bytes
    0x0A, 'r',  'a',  0x00, 8,    7,    6,    5,    4,    3,    2,    1,       // raw, 8 bytes
    0x05, 'w',  0x00, 'h',  0x00, 0x00, 'i',  0x00, 0x00, // wide: units "h", U+6900
    0x01, 0xFE, 'k',  0x00, 'v',  0x00,                   // key not UTF-8
    0x00, 't',  'a',  'g',  's',  0x00,                   // list "tags"
    0x01, '0',  0x00, 'f',  'a',  'v',  0x00,             //   "0" = "fav"
    0x0B,                                                 //   end (0x0B)
    0x08,                                                 // end of "0"
    0x08,                                                 // end of "shortcuts"
    // the outermost list stops with the data
});

const vdf::List& nested(const vdf::List& list, size_t i) {
    return std::get<vdf::Nested>(list.entries.at(i).value).list;
}

} // namespace

TEST(Vdf, ParseThenWriteGivesBackTheSameBytes) {
    const std::vector<std::string> inputs = {
        kShortcuts,
        kShortcuts + '\x08', // with an outermost end byte
        "",                  // empty file
        "\x08"s,             // empty list, closed
        "\x0B"s,             //
        bytes_of({0x00, 'a', 0x00, 0x08, 0x08}),
        bytes_of({0x05, 'w', 0x00, 'a', 0x00, 0x00, 'b', 0x00, 0x00}), // 00 00 across two units
        bytes_of({0x02, 'n', 0x00, 0xFF, 0xFF, 0xFF, 0xFF}),           // -1, no end byte
    };
    for (const auto& in : inputs) {
        const auto list = parse(in);
        ASSERT_TRUE(list) << list.error();
        EXPECT_EQ(write(*list), in);
    }
}

TEST(Vdf, ParseKeepsEveryValueAsStored) {
    const auto file = parse(kShortcuts);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->end, std::nullopt);
    EXPECT_EQ(file->entries.at(0).key, "shortcuts");
    const vdf::List& shortcuts = nested(*file, 0);
    EXPECT_EQ(shortcuts.end, vdf::kEnd);
    const vdf::List& s = nested(shortcuts, 0);
    ASSERT_EQ(s.entries.size(), 12u);

    // An appid has bit 31 set; as text it is the unsigned number.
    const auto appid = std::get<vdf::Int32>(s.entries[0].value).value;
    EXPECT_EQ(std::to_string(static_cast<uint32_t>(appid)), "3237998081");
    EXPECT_EQ(s.entries[4].value, (vdf::Value{vdf::Raw{0x03, "\x01\x02\x03\x04"}}));
    EXPECT_EQ(s.entries[8].value, (vdf::Value{vdf::Raw{0x0A, "\x08\x07\x06\x05\x04\x03\x02\x01"}}));
    EXPECT_EQ(s.entries[9].value, (vdf::Value{vdf::WideStr{"h\0\0i"s}}));
    EXPECT_EQ(s.entries[10].key, "\xFEk");
    EXPECT_EQ(nested(s, 11).end, vdf::kEndAlt);

    EXPECT_EQ(s.get_str("APPNAME"), "Vesperun");
    EXPECT_EQ(s.get_str("exe"), "\"/g\xEF\xBF\xBD\""); // the first of the two, lossy
    EXPECT_EQ(s.get_str("appid"), std::nullopt);
    EXPECT_EQ(s.get_str("missing"), std::nullopt);
}

TEST(Vdf, SettingOneValueChangesNoByteOutsideIt) {
    const auto make = [](const std::string& from, const std::string& to) {
        std::string out = kShortcuts;
        out.replace(out.find(from), from.size(), to);
        return out;
    };
    auto file = *parse(kShortcuts);
    auto& shortcut =
        std::get<vdf::Nested>(std::get<vdf::Nested>(file.entries[0].value).list.entries[0].value)
            .list;

    shortcut.set("APPNAME", vdf::Str{"Vesperun 2"}); // stored key is "AppName"
    std::string expected = make("Vesperun\0"s, "Vesperun 2\0"s);
    EXPECT_EQ(write(file), expected);

    shortcut.set("appid", vdf::Int32{static_cast<int32_t>(0x80000001u)});
    expected.replace(21, 4, bytes_of({0x01, 0x00, 0x00, 0x80})); // appid's 4 bytes
    EXPECT_EQ(write(file), expected);

    // A new key goes last, just before the shortcut's end byte.
    shortcut.set("IsHidden", vdf::Int32{0});
    expected.insert(expected.size() - 2,
                    bytes_of({0x02, 'I', 's', 'H', 'i', 'd', 'd', 'e', 'n', 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(write(file), expected);
}

TEST(Vdf, GetStrStopsAtTheFirstMatchingKey) {
    vdf::List list;
    list.set("Exe", vdf::Int32{1});
    list.set("exe", vdf::Str{"later"}); // same key: replaces the integer in place
    EXPECT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].key, "Exe");
    EXPECT_EQ(list.get_str("EXE"), "later");

    list.entries.push_back({"exe", vdf::Str{"hidden"}});
    list.entries[0].value = vdf::Int32{1};
    EXPECT_EQ(list.get_str("Exe"), std::nullopt);
    EXPECT_FALSE(vdf::same_key("Exe", "Exe2"));
    EXPECT_FALSE(vdf::same_key("\xC0", "\xE0")); // only ASCII letters fold
}

TEST(Vdf, FaultsNameWhatAndWhere) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {bytes_of({0x00, 'a', 0x00, 0x08, 0x08, 0x00}), "data after the end at byte 5"},
        {"\x08\x08"s, "data after the end at byte 1"},
        {bytes_of({0x00, 'a', 0x00, 0x01, 'k', 0x00, 'v', 0x00}), "unexpected end at byte 8"},
        {bytes_of({0x00, 'a', 0x00}), "unexpected end at byte 3"},
        {bytes_of({0x02, 'k', 0x00, 1, 2, 3}), "unexpected end at byte 3"},
        {bytes_of({0x07, 'k', 0x00, 1, 2, 3, 4, 5, 6, 7}), "unexpected end at byte 3"},
        {bytes_of({0x05, 'k', 0x00, 'a', 0x00, 'b'}), "unexpected end at byte 5"},
        {bytes_of({0x09, 'k', 0x00}), "unknown type 0x09 at byte 3"},
        {bytes_of({0x0C, 'k', 'e', 'y', 0x00, 1}), "unknown type 0x0c at byte 5"},
        {bytes_of({0xFF, 0x00}), "unknown type 0xff at byte 2"},
        {bytes_of({0x01, 'k', 'e', 'y'}), "unterminated string at byte 1"},
        {bytes_of({0x01, 'k', 0x00, 'v', 'a'}), "unterminated string at byte 3"},
    };
    for (const auto& [in, what] : cases) {
        const auto list = parse(in);
        ASSERT_FALSE(list) << what;
        EXPECT_EQ(list.error(), "binary VDF: " + what);
    }
}

TEST(Vdf, SixtyFourNestedListsAreTheLimit) {
    const auto deep = [](int levels) {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += bytes_of({0x00, 'a', 0x00});
        return s + std::string(levels, '\x08');
    };
    const auto ok = parse(deep(64));
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(write(*ok), deep(64));
    const auto refused = parse(deep(65));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "binary VDF: nested too deep at byte 195");
}

// A file of tiny entries would otherwise cost some twenty times its size in
// memory; real lists hold a few dozen entries per shortcut.
TEST(Vdf, EntriesAreCountedNestedOnesIncluded) {
    const std::string tiny = bytes_of({0x01, 0x00, 0x00}); // "" = ""
    const auto file = [&](size_t entries) {
        // One list holding the rest, so nested entries count too.
        std::string s = bytes_of({0x00, 'l', 0x00});
        for (size_t i = 1; i < entries; ++i)
            s += tiny;
        return s + '\x08';
    };
    const auto ok = parse(file(vdf::kMaxEntries));
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(nested(*ok, 0).entries.size(), vdf::kMaxEntries - 1);
    const auto refused = parse(file(vdf::kMaxEntries + 1));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "binary VDF: more than 524288 entries at byte " +
                                   std::to_string(3 * vdf::kMaxEntries + 1));
    // Thousands of real shortcuts are far below it.
    EXPECT_GE(vdf::kMaxEntries, 20'000u * 20);
}
