/*
 * Tests the launcher's settings: the defaults, their JSON form and member order, the strict
 * parser, and the launcher.json file kept in a given folder. parse_settings and
 * load_settings_strict return a result whose error text the tests check, while load_settings_file
 * gives plain defaults on any failure. write_settings_file refuses content over 1048576 bytes and
 * leaves no temporary file behind. save_settings_file moves an unreadable existing file aside
 * under a time-stamped name before writing. The file tests each work in a fresh TempDir, so they
 * share no files.
 */
#include "app/keep_aside.hpp"
#include "settings/settings.hpp"
#include "settings/settings_file.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

// The order the settings file is written in, and the page receives them.
const std::vector<std::string> kDocumentedOrder = {
    "uiLang",
    "installDir",
    "gameLang",
    "voiceLang",
    "textLang",
    "patches",
    "gpuLight",
    "gpuSsao",
    "skipOcclusionVolumes",
    "gammaOverride",
    "gamma",
    "aniso",
    "aa",
    "sharpen",
    "vibrance",
    "contrast",
    "vignette",
    "grain",
    "lutPath",
    "lutStrength",
    "lutPreset",
    "shadows",
    "midtones",
    "highlights",
    "clarity",
    "mods",
    "upscale",
    "resScale",
    "aspect",
    "mouse",
    "mouseSens",
    "mouseInvertY",
    "mouseInvertX",
    "mouseDeadzone",
    "mouseCapture",
    "windowMode",
    "windowSize",
    "gameIcon",
    "display",
    "vsync",
    "audioVolume",
    "audioDevice",
    "rumble",
    "rumbleStrength",
    "buttonIcons",
    "showFps",
    "extraEnv",
    "gamePaths",
    "firmwarePath",
    "saveBackupsKeep",
    "autoUpdateCheck",
};

// Both the writer's member order and settings_names() must equal kDocumentedOrder, so a member
// added to Settings must also be added at the matching place in that vector, or both comparisons
// fail.
TEST(Settings, DefaultsCoverEveryMemberInOrder) {
    const Settings s = default_settings();
    const Json json = settings_to_json(s);
    std::vector<std::string> written;
    // kDocumentedOrder is not alphabetical (uiLang comes before installDir), so this passes only
    // if Json keeps members in insertion order rather than sorting them.
    for (const auto& [name, value] : json.items())
        written.push_back(name);
    EXPECT_EQ(written, kDocumentedOrder);
    const auto names = settings_names();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), kDocumentedOrder);
    EXPECT_EQ(json["uiLang"], "pt-BR");
    EXPECT_EQ(json["gamma"], 1.0);
    EXPECT_EQ(json["mouseDeadzone"], 30);
    EXPECT_EQ(json["windowMode"], "windowed");
    EXPECT_EQ(json["saveBackupsKeep"], 10);
    EXPECT_EQ(json["autoUpdateCheck"], true);
}

// real_text must give the fewest digits that read back as the same float, and it keeps a
// fractional part or an exponent: 0.1f prints "0.1" rather than its longer binary expansion, and
// 100.0f keeps ".0" so the value is still a real in JSON.
TEST(Settings, RealsUseTheShortestFloatForm) {
    const std::vector<std::pair<float, std::string>> cases = {
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {0.0f, "0.0"},
        {-2.0f, "-2.0"},
        {1.2f, "1.2"},
        {0.3333333f, "0.3333333"},
        {100.0f, "100.0"},
        {1e20f, "1e+20"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(real_text(value), text);
        // The reverse check proves each short form is also exact: reading "0.3333333" back with
        // std::stof gives the very same float.
        EXPECT_EQ(std::stof(text), value) << text;
    }
}

// Members absent from the text keep their defaults, and an unknown member is skipped whatever its
// shape, so the result is the defaults with only uiLang changed.
TEST(Settings, ParseAcceptsPartialFilesAndIgnoresUnknownMembers) {
    auto s = parse_settings(R"({"uiLang": "en", "futureThing": {"x": [1, null]}})");
    ASSERT_TRUE(s) << s.error();
    Settings expected = default_settings();
    expected.uiLang = "en";
    EXPECT_EQ(*s, expected);
}

// Each text must fail as a whole and never be partly applied. The cases are non-integers or
// out-of-range numbers for integer members (2.5, -1, 4294967296 which is 2^32, and even 4.0), null
// or a string where another type is wanted, a list holding a number, a repeated key, a top-level
// array, truncated or empty text, and 1e300, which is too large for a float.
TEST(Settings, ParseRefusesWrongTypesAsAWhole) {
    const std::vector<std::string> bad = {
        R"({"aniso": 2.5})",
        R"({"mouseDeadzone": -1})",
        R"({"aniso": 4294967296})",
        R"({"uiLang": null})",
        R"({"gamma": "1"})",
        R"({"mouse": 1})",
        R"({"patches": ["a", 1]})",
        R"({"patches": "a"})",
        R"({"aniso": 4.0})",
        R"({"uiLang": "en", "uiLang": "pt-BR"})",
        R"([1, 2])",
        R"({"uiLang": "en")",
        "",
        R"({"gamma": 1e300})",
    };
    for (const auto& text : bad)
        EXPECT_FALSE(parse_settings(text)) << text;
}

// With no launcher.json present, the strict reader succeeds with the defaults instead of failing.
TEST(SettingsFile, MissingFileGivesDefaultsWithTheDefaultInstallFolder) {
    TempDir root;
    auto strict = load_settings_strict(root.path());
    ASSERT_TRUE(strict);
    EXPECT_EQ(*strict, default_settings());
    EXPECT_FALSE(default_settings().installDir.empty());
}

// The file parses, but one member has the wrong type. The lenient loader then returns plain
// defaults and drops even the valid uiLang. The strict error begins with the file's path and ": "
// and names the member at fault.
TEST(SettingsFile, BrokenFileLoadsAsDefaultsButStrictNamesThePath) {
    TempDir root;
    write_text(root / "launcher.json", R"({"uiLang": "en", "aniso": 2.5})");
    EXPECT_EQ(load_settings_file(root.path()), default_settings());
    auto strict = load_settings_strict(root.path());
    ASSERT_FALSE(strict);
    EXPECT_TRUE(strict.error().starts_with((root / "launcher.json").string() + ": "))
        << strict.error();
    EXPECT_NE(strict.error().find("aniso"), std::string::npos) << strict.error();
}

// The target folder "deeper" does not exist yet, so writing must create it. Loading what was
// written must give back s, and saving that again must give identical bytes. The layout uses
// two-space indents, reals such as 2.2 and 1.0, "[]" for an empty list, and one element per line
// otherwise. Quotes are escaped, "ç" stays as raw UTF-8, and no newline follows the closing brace.
TEST(SettingsFile, SaveThenLoadRoundTripsAndIsByteStable) {
    TempDir root;
    Settings s = default_settings();
    s.uiLang = "en";
    s.gamma = 2.2f;
    s.sharpen = 0.1f;
    s.aniso = 16;
    s.patches = {"a \"quoted\" patch", "ç"};
    s.extraEnv = "A=1\nB=2";
    ASSERT_TRUE(write_settings_file(s, root / "deeper"));
    const std::string first = read_text(root / "deeper/launcher.json");
    auto loaded = load_settings_strict(root / "deeper");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, s);
    ASSERT_TRUE(write_settings_file(*loaded, root / "deeper"));
    EXPECT_EQ(read_text(root / "deeper/launcher.json"), first);
    EXPECT_FALSE(std::filesystem::exists(root / "deeper/launcher.json.tmp"));

    EXPECT_TRUE(first.starts_with("{\n  \"uiLang\": \"en\",\n  \"installDir\": ")) << first;
    EXPECT_NE(first.find("\n  \"gamma\": 2.2,\n"), std::string::npos);
    EXPECT_NE(first.find("\n  \"contrast\": 1.0,\n"), std::string::npos);
    EXPECT_NE(first.find("\n  \"mods\": [],\n"), std::string::npos);
    EXPECT_NE(first.find("\n  \"patches\": [\n    \"a \\\"quoted\\\" patch\",\n    \"ç\"\n  ],\n"),
              std::string::npos);
    EXPECT_TRUE(first.ends_with("\n  \"autoUpdateCheck\": true\n}")) << first;
}

// 2u << 20 is 2097152 bytes of extraEnv, twice the 1048576-byte limit, so the save is refused with
// that exact message and the earlier launcher.json stays unchanged byte for byte.
TEST(SettingsFile, FailedWriteKeepsThePreviousFile) {
    TempDir root;
    Settings s = default_settings();
    ASSERT_TRUE(write_settings_file(s, root.path()));
    const std::string before = read_text(root / "launcher.json");
    // Settings the next start could not read are never written.
    s.extraEnv = std::string(2u << 20, 'x');
    auto written = write_settings_file(s, root.path());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "the settings are too large to save (over 1048576 bytes)");
    EXPECT_EQ(read_text(root / "launcher.json"), before);
}

// The parent and a forked child each save 200 times at once, with extraEnv values of 200000 and
// 100000 bytes. The file must then read back as exactly one of the two, and the folder must hold
// only launcher.json.
TEST(SettingsFile, TwoProcessesSavingAtOnceLeaveOneWholeFile) {
    TempDir root;
    Settings mine = default_settings(), theirs = default_settings();
    mine.extraEnv = std::string(200000, 'm');
    theirs.extraEnv = std::string(100000, 't');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports only through its exit status. It leaves with _exit, which skips the test
    // framework's exit handlers, since those belong to the parent.
    if (child == 0) {
        bool ok = true;
        for (int i = 0; i < 200; ++i)
            ok = write_settings_file(theirs, root.path()) && ok;
        ::_exit(ok ? 0 : 1);
    }
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(write_settings_file(mine, root.path()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A shared temporary name would let the two writes mix into a file that
    // is neither; each writer has its own, and none is left behind.
    const auto loaded = load_settings_strict(root.path());
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(*loaded == mine || *loaded == theirs);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path()), {}), 1);
}

// Whatever stands as launcher.json, the launcher starts with its defaults and
// the strict reader says what is wrong, at once.
TEST(SettingsFile, UnreadableFilesOfEveryShapeLoadAsDefaults) {
    // Nested arrays and nested objects both stop at the 256-level limit. 100u << 20 is 104857600
    // bytes, a hundred times the limit, so that file is refused on its size. The FIFO, the link to
    // /dev/zero and the folder all give "not a regular file", so the link is judged by its target.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string error; // after "PATH: "
    } cases[] = {
        {"100000 levels deep", [](const fs::path& f) { write_text(f, std::string(100000, '[')); },
         "nested more than 256 levels deep"},
        {"objects 300 deep",
         [](const fs::path& f) {
             std::string text;
             for (int i = 0; i < 300; ++i)
                 text += "{\"uiLang\":";
             write_text(f, text);
         },
         "nested more than 256 levels deep"},
        {"a valid file of 100 MB",
         [](const fs::path& f) {
             write_text(f, "{\"extraEnv\": \"");
             std::filesystem::resize_file(f, 100u << 20);
         },
         "larger than 1048576 bytes"},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to a device",
         [](const fs::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"a folder", [](const fs::path& f) { std::filesystem::create_directory(f); },
         "not a regular file"},
    };
    // Each shape gets its own TempDir, so what one case made cannot affect the next.
    for (const auto& c : cases) {
        TempDir root;
        const auto file = root / "launcher.json";
        c.make(file);
        EXPECT_EQ(load_settings_file(root.path()), default_settings()) << c.what;
        const auto strict = load_settings_strict(root.path());
        ASSERT_FALSE(strict) << c.what;
        EXPECT_EQ(strict.error(), file.string() + ": " + c.error) << c.what;
    }
}

// A hand-made settings file with one mistyped member reads as the defaults;
// the page's next save keeps it aside, whole, before writing, and never
// writes over an earlier kept copy. Only the newest few copies stay.
TEST(SettingsFile, PageSaveKeepsAnUnreadableFileAsideFirst) {
    TempDir root;
    const fs::path file = root / "launcher.json";
    const std::string hand_made = "{\"aniso\": \"sixteen\", \"gameLang\": \"en\"}";
    write_text(file, hand_made);
    const uint64_t now = 1700000000; // 2023-11-14 22:13:20 UTC
    // save_settings_file answers the path it moved the old file to, or nullopt when nothing was
    // set aside. The name is launcher.json.unreadable- followed by the UTC time of now, as year,
    // month and day, then hour, minute and second.
    auto kept = save_settings_file(default_settings(), root.path(), now);
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_EQ(*kept, root / "launcher.json.unreadable-20231114-221320");
    EXPECT_EQ(read_text(**kept), hand_made);
    EXPECT_TRUE(load_settings_strict(root.path())); // the new file reads

    // A readable file is simply replaced.
    EXPECT_EQ(save_settings_file(default_settings(), root.path(), now).value(), std::nullopt);

    // The same second again: a new name, the earlier copy untouched.
    write_text(file, "not json");
    kept = save_settings_file(default_settings(), root.path(), now);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, root / "launcher.json.unreadable-20231114-221320-2");
    EXPECT_EQ(read_text(root / "launcher.json.unreadable-20231114-221320"), hand_made);

    // Each save in this loop is an hour later, so each copy gets its own stamp. Together with the
    // two earlier copies, this makes kKeptAsideCopies + 2 in all, and pruning leaves only
    // kKeptAsideCopies.
    for (uint64_t later = 1; later <= kKeptAsideCopies; ++later) {
        write_text(file, "not json " + std::to_string(later));
        ASSERT_TRUE(save_settings_file(default_settings(), root.path(), now + 3600 * later));
    }
    size_t copies = 0;
    for (const auto& entry : fs::directory_iterator(root.path()))
        copies += entry.path().filename().string().starts_with("launcher.json.unreadable-");
    EXPECT_EQ(copies, kKeptAsideCopies);
    EXPECT_FALSE(fs::exists(root / "launcher.json.unreadable-20231114-221320")); // the oldest went
}
