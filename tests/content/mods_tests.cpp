/*
 * Tests texture-pack listing. is_texture_name decides which file names count as textures, and
 * count_textures walks one pack under a WalkLimit budget. list turns each folder of a mods folder
 * into a ModPack with a name, texture count, description and partial flag. The helpers give
 * count_textures the pack as both its first and second argument at depth 0, and build numbered
 * texture names. The last tests use symbolic links, tight budgets and a huge info file to show
 * that walks stay inside the pack and stop at their limit.
 */
#include "content/mods.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace testing_support;

namespace {

// Returns pack names in the order list produced them, so expectations also check the sort.
std::vector<std::string> names(const std::vector<mods::ModPack>& packs) {
    std::vector<std::string> out;
    for (const auto& pack : packs)
        out.push_back(pack.name);
    return out;
}

const std::string kTexture = "0123456789abcdef.png";

// limit is taken by reference and used up by the walk, so a caller can ask exhausted() on it
// afterwards.
uint64_t count(const fs::path& pack, WalkLimit& limit) {
    return mods::count_textures(pack, pack, 0, limit);
}

// Counts under the budget that mods::listing_limit() returns.
uint64_t count(const fs::path& pack) {
    WalkLimit limit = mods::listing_limit();
    return count(pack, limit);
}

// Formats i as 16 lower-case hex digits plus .png, so each i names a distinct valid texture; for
// example, 1 gives 0000000000000001.png.
std::string texture(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%016x.png", i);
    return name;
}

} // namespace

TEST(TexturePacks, texture_names_need_sixteen_hex_digits_then_a_non_hex_and_png) {
    const std::pair<const char*, bool> cases[] = {
        {"0123456789abcdef.png", true},
        {"0123456789ABCDEF_1.PNG", true},
        {"0123456789abcdef-x.Png", true},
        {"0123456789abcdef0.png", false}, // a 17th hex digit
        {"0123456789abcdeg.png", false},  // g is not hex
        {"0123456789abcdef.jpg", false},
        {"0123456789abcdef.pn", false}, // 19 characters
        {"notes.png", false},
        {"", false},
    };
    // Both the hex digits and the extension match in any case. Text may follow the sixteen digits
    // as long as its first character is not hex, as in _1 or -x.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(mods::is_texture_name(name), expected) << name;
}

TEST(TexturePacks, counts_textures_in_subfolders_down_to_six_levels_and_skips_hidden) {
    TempDir dir;
    const auto pack = dir / "pack";
    write_text(pack / kTexture, "");
    write_text(pack / "0123456789abcdef0.png", "");
    write_text(pack / "notes.png", "");
    write_text(pack / "sub" / "0123456789ABCDEF.PNG", "");
    write_text(pack / ".hidden" / kTexture, "");
    write_text(pack / ".0123456789abcdef.png", "");
    // A folder named like a texture is a folder, not a texture.
    std::filesystem::create_directories(pack / "fedcba9876543210.png");
    // Only kTexture and sub's upper-case name count. The 17-digit name, notes.png, anything in
    // .hidden, the dot-prefixed file and the texture-named folder are all skipped.
    EXPECT_EQ(count(pack), 2u);

    const auto six = pack / "1/2/3/4/5/6";
    write_text(six / kTexture, "");
    write_text(six / "7" / kTexture, "");
    // A texture six folders below the pack counts, but the one at the seventh level does not, so
    // the total rises from 2 to exactly 3.
    EXPECT_EQ(count(pack), 3u);
    // A pack folder that does not exist counts 0 instead of failing.
    EXPECT_EQ(count(dir / "missing"), 0u);
}

TEST(TexturePacks, lists_pack_folders_in_case_insensitive_order) {
    TempDir dir;
    const auto mods_dir = dir / "mods";
    // .hidden, a,b, the blank name and the blank-then-dot name are not listed. plain.txt is a
    // file, so it is no pack either.
    for (const char* folder : {"Zeta", "alpha", ".hidden", "a,b", "  ", "Ωb", "ωa", "beta", "  .x"})
        std::filesystem::create_directories(mods_dir / folder);
    write_text(mods_dir / "plain.txt", "not a pack");
    write_text(mods_dir / "alpha" / kTexture, "");
    // Byte order alone puts "Ωb" (CE A9) before "ωa" (CF 89); lower-cased, "ωa" comes first.
    EXPECT_EQ(names(mods::list(mods_dir)),
              (std::vector<std::string>{"alpha", "beta", "Zeta", "ωa", "Ωb"}));
    // alpha sorts first and holds the single texture written above.
    EXPECT_EQ(mods::list(mods_dir).front().textures, 1u);
}

TEST(TexturePacks, description_is_first_non_blank_line_trimmed_and_cut_at_200_characters) {
    TempDir dir;
    const auto mods_dir = dir / "mods";
    // Leading lines made only of spaces, tabs or a carriage return are skipped. The first real
    // line is then trimmed of its spaces and trailing carriage return, and the second line is
    // never used.
    write_text(mods_dir / "a" / "info.txt", "\n  \t\r\n   Sharper fonts  \r\nsecond line\n");
    write_text(mods_dir / "b" / "info.txt", std::string(300, 'x') + "\n");
    // 199 ASCII characters, then two-byte characters: the cut keeps whole ones.
    write_text(mods_dir / "c" / "info.txt", std::string(199, 'y') + "éé");
    std::filesystem::create_directories(mods_dir / "d"); // no info.txt
    write_text(mods_dir / "e" / "info.txt", "\n \n");

    const auto packs = mods::list(mods_dir);
    ASSERT_EQ(packs.size(), 5u);
    EXPECT_EQ(packs[0].description, "Sharper fonts");
    EXPECT_EQ(packs[1].description, std::string(200, 'x'));
    // The cut counts characters, not bytes: 199 y plus one é make 200 characters in 201 bytes, and
    // the second é falls past the cut.
    EXPECT_EQ(packs[2].description, std::string(199, 'y') + "é");
    // A pack with no info.txt and one whose info.txt holds only blank lines both give an empty
    // description.
    EXPECT_EQ(packs[3].description, "");
    EXPECT_EQ(packs[4].description, "");
}

TEST(TexturePacks, list_mods_creates_the_missing_folder_and_answers_no_packs) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    // With HOME at an empty temp folder, list_mods creates the mods folder under the data root. It
    // answers that folder's path and no packs.
    const auto answer = run_table_command("list_mods", Json::object());
    ASSERT_TRUE(answer) << answer.error();
    const auto mods_dir = data_root_of(home) / "mods";
    EXPECT_EQ(*answer, (Json{{"dir", mods_dir.string()}, {"packs", Json::array()}}));
    EXPECT_TRUE(std::filesystem::is_directory(mods_dir));

    // A pack holding only info.txt is listed with 0 textures and partial false, which also shows
    // the four JSON keys of a ModPack.
    write_text(mods_dir / "Pack" / "info.txt", "Hi\n");
    EXPECT_EQ(
        run_table_command("list_mods", Json::object())->at("packs"),
        (Json::parse(R"([{"name":"Pack","textures":0,"description":"Hi","partial":false}])")));
}

TEST(TexturePacks, walks_never_follow_links_out_of_the_pack_and_stop_at_their_limit) {
    TempDir dir;
    const auto pack = dir / "mods/pack";
    write_text(pack / kTexture, "");
    write_text(dir / "elsewhere" / texture(1), "");
    write_text(dir / "elsewhere" / texture(2), "");
    struct Case {
        const char* what;
        std::function<void()> make;
        uint64_t textures;
    };
    // The cases run in order on one pack and keep what earlier cases made, so the counts
    // accumulate. Loops, links to / or to outside folders and files, a link escaping through ..,
    // and a dangling link each leave the count at 1. Only the last case, two links that resolve to
    // kTexture inside the pack, raises it to 3.
    const std::vector<Case> cases = {
        {"a loop back to the pack", [&] { fs::create_directory_symlink(pack, pack / "loop"); }, 1},
        {"a loop to the root",
         [&] {
             fs::create_directories(pack / "sub");
             // The link's name looks like a texture, but it points at the root folder, so the walk
             // must neither count it nor enter it.
             fs::create_directory_symlink("/", pack / "sub/0000000000000001.png");
         },
         1},
        {"a folder outside",
         [&] { fs::create_directory_symlink(dir / "elsewhere", pack / "outside"); }, 1},
        {"a texture outside",
         [&] { fs::create_symlink(dir / "elsewhere" / texture(1), pack / texture(3)); }, 1},
        {"a link escaping through ..",
         [&] { fs::create_symlink("../../elsewhere/" + texture(2), pack / texture(4)); }, 1},
        {"a dangling link", [&] { fs::create_symlink(dir / "gone", pack / texture(5)); }, 1},
        {"a texture inside, linked twice",
         [&] {
             fs::create_symlink(pack / kTexture, pack / texture(6));
             fs::create_symlink("../" + kTexture, pack / "sub" / texture(7));
         },
         3},
    };
    for (const auto& c : cases) {
        c.make();
        EXPECT_EQ(count(pack), c.textures) << c.what;
    }

    // A huge pack: the count stops at the limit and says it is only a lower bound.
    for (int i = 100; i < 150; ++i)
        write_text(dir / "mods/big" / texture(i), "");
    // An entries budget of 10 stops the count of 50 textures at 10 and leaves the limit marked
    // exhausted.
    WalkLimit entries(10, std::chrono::seconds(10));
    EXPECT_EQ(count(dir / "mods/big", entries), 10u);
    EXPECT_TRUE(entries.exhausted());
    // A zero time budget is already spent before any entry is counted, so the count is 0 and the
    // limit is exhausted.
    WalkLimit time(1000, std::chrono::seconds(0));
    EXPECT_EQ(count(dir / "mods/big", time), 0u);
    EXPECT_TRUE(time.exhausted());

    // Under a 20-entry budget, big's 50 textures cannot all be counted, so at least one pack is
    // marked partial and no count goes above 20.
    const auto packs = mods::list(dir / "mods", WalkLimit(20, std::chrono::seconds(10)));
    ASSERT_EQ(names(packs), (std::vector<std::string>{"big", "pack"}));
    EXPECT_TRUE(packs[0].partial || packs[1].partial);
    for (const auto& listed : packs)
        EXPECT_LE(listed.textures, 20u) << listed.name;
    // With the default limit, big (first in order) is counted in full: 50 textures and not
    // partial.
    EXPECT_FALSE(mods::list(dir / "mods").at(0).partial);
    EXPECT_EQ(mods::list(dir / "mods").at(0).textures, 50u);
}

TEST(TexturePacks, description_reads_only_the_start_of_a_huge_info_file) {
    TempDir dir;
    const auto pack = dir / "mods/pack";
    // One line of 64 MiB, most of it a hole: only its start is ever read.
    write_text(pack / "info.txt", std::string(300, 'd'));
    // resize_file pads the 300 d's with zero bytes up to 64u << 20, so no newline ends the first
    // line before the 200-character cut, and the description is still the first 200 d's.
    fs::resize_file(pack / "info.txt", 64u << 20);
    const auto packs = mods::list(dir / "mods");
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].description, std::string(200, 'd'));
}
