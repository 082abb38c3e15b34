// The input map file in the data root: reading it for the page and writing
// the page's bindings back without losing what the user wrote by hand.
#include "content/input_map_file.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;
using namespace input_map;
using namespace input_map_file;

namespace {
constexpr uint64_t kNow = 1700000000; // 2023-11-14 22:13:20 UTC
}

namespace {

const Bindings kCrossOnly{{{"cross", {"Space"}}}, {}, {{"cross", {"a"}}}};

} // namespace

TEST(InputMapFile, MissingFileIsCreatedWithItsFolder) {
    TempDir temp;
    const auto root = temp / "deep/data";
    const InputMapView view = get_input_map(root);
    EXPECT_FALSE(view.exists);
    EXPECT_EQ(view.path, (root / "input.toml").string());
    EXPECT_EQ(view.bindings, Bindings{});

    EXPECT_EQ(save_input_map(root, kCrossOnly, kNow)->path, (root / "input.toml").string());
    const InputMapView saved = get_input_map(root);
    EXPECT_TRUE(saved.exists);
    EXPECT_EQ(saved.bindings, kCrossOnly);
    EXPECT_FALSE(fs::exists(root / "input.toml.tmp"));
}

TEST(InputMapFile, SaveKeepsHandWrittenSectionsAndTheMouseFlag) {
    TempDir root;
    write_text(root / "input.toml", "# mine\n[Keyboard]\ncross = \"K\"  # jump\nguide = \"G\"\n"
                                    "[mouse]\nsensitivity = 2 # fast\n");
    EXPECT_TRUE(file_info(root.path()).mouse);
    ASSERT_TRUE(save_input_map(root.path(), kCrossOnly, kNow));
    const std::string text = read_text(root / "input.toml");
    EXPECT_TRUE(text.ends_with("\n[keyboard]\ncross    = \"Space\"\n\n[controller]\n"
                               "cross    = \"a\"\n\n[mouse]\nsensitivity = 2 # fast\n"))
        << text;
    EXPECT_EQ(file_info(root.path()).path, (root / "input.toml").string());
    EXPECT_TRUE(file_info(root.path()).mouse);
}

// What a person wrote by hand is never lost: a file that cannot be read is
// kept aside, whole, before the new one is written.
TEST(InputMapFile, UnreadableFileCountsAsAbsentAndIsKeptAsideBeforeTheSave) {
    TempDir root;
    const std::string hand_written = "[keyboard]\ncross = \"K\"\n[mouse]\nx = 1 \xC3\x28\n";
    write_text(root / "input.toml", hand_written);
    EXPECT_FALSE(get_input_map(root.path()).exists);
    EXPECT_EQ(get_input_map(root.path()).bindings, Bindings{});
    EXPECT_EQ(file_info(root.path()).path, std::nullopt);
    const auto saved = save_input_map(root.path(), kCrossOnly, kNow);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->kept, root / "input.toml.unreadable-20231114-221320");
    EXPECT_EQ(read_text(root / "input.toml.unreadable-20231114-221320"), hand_written);
    EXPECT_EQ(read_text(root / "input.toml").find("[mouse]"), std::string::npos);
    EXPECT_TRUE(get_input_map(root.path()).exists);
    // A readable file is rewritten in place, nothing kept.
    EXPECT_EQ(save_input_map(root.path(), kCrossOnly, kNow)->kept, std::nullopt);
}

TEST(InputMapFile, RefusalsLeaveTheOldFile) {
    TempDir root;
    const std::string old = "[keyboard]\ncross = \"K\"\n";
    write_text(root / "input.toml", old);
    EXPECT_EQ(save_input_map(root.path(), Bindings{{{"a-b", {"K"}}}, {}, {}}, kNow).error(),
              "\"a-b\": not a control name");
    EXPECT_EQ(
        save_input_map(root.path(), Bindings{{}, {}, {{"cross", {std::string(33, 'k')}}}}, kNow).error(),
        "\"" + std::string(33, 'k') + "\": not an input name");
    EXPECT_EQ(read_text(root / "input.toml"), old);

    // A folder we may not write (root may write anywhere, so there the new
    // file can't be opened for want of descriptors instead).
    Result<InputMapSaved> saved;
    if (::geteuid() != 0) {
        ::chmod(root.path().c_str(), 0555);
        saved = save_input_map(root.path(), kCrossOnly, kNow);
        ::chmod(root.path().c_str(), 0755);
    } else {
        rlimit before{};
        ::getrlimit(RLIMIT_NOFILE, &before);
        const int next_fd = ::dup(0);
        ::close(next_fd);
        rlimit tight = before;
        tight.rlim_cur = static_cast<rlim_t>(next_fd);
        ::setrlimit(RLIMIT_NOFILE, &tight);
        saved = save_input_map(root.path(), kCrossOnly, kNow);
        ::setrlimit(RLIMIT_NOFILE, &before);
    }
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with((root / "input.toml.tmp").string() + ": "))
        << saved.error();
    EXPECT_EQ(read_text(root / "input.toml"), old);
}

TEST(InputMapFile, BindingsJsonKeepsTheOrderAndRefusesOtherShapes) {
    const Json json = to_json(Bindings{{{"r1", {"O"}}, {"cross", {"Space"}}}, {}, {}});
    EXPECT_EQ(json.dump(),
              R"({"keyboard":{"cross":["Space"],"r1":["O"]},"mouseButtons":{},"controller":{}})");
    EXPECT_EQ(bindings_from_json(json), (Bindings{{{"r1", {"O"}}, {"cross", {"Space"}}}, {}, {}}));
    EXPECT_EQ(bindings_from_json(Json::parse(R"({"controller":{"cross":["a"]}})")),
              (Bindings{{}, {}, {{"cross", {"a"}}}}));
    for (const char* wrong : {R"([])", R"({"keyboard":[]})", R"({"keyboard":{"cross":"Space"}})",
                              R"({"mouseButtons":{"r1":[1]}})"})
        EXPECT_FALSE(bindings_from_json(Json::parse(wrong))) << wrong;
}

// The game and this reader take a file over 1 MiB for unreadable: a save that
// would make one is refused and the old file stays.
TEST(InputMapFile, NeverWritesAFileLargerThanItReads) {
    TempDir root;
    const std::string big = "[notes]\ntext = \"" + std::string((1u << 20) - 1000, 'n') + "\"\n";
    write_text(root / "input.toml", big);
    ASSERT_TRUE(get_input_map(root.path()).exists);
    const Bindings many{{{"cross", std::vector<std::string>(100, "KeypadEnter")}}, {}, {}};
    const auto saved = save_input_map(root.path(), many, kNow);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), (root / "input.toml").string() +
                                 ": with these bindings it would be larger than 1048576 bytes, "
                                 "more than the game reads");
    EXPECT_EQ(read_text(root / "input.toml"), big);
    EXPECT_TRUE(save_input_map(root.path(), kCrossOnly, kNow));
}
