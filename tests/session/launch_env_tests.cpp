/*
 * Checks how launcher settings become the game's environment. launch_env turns Settings, install
 * paths, the input map and the data root into an ordered list of name/value pairs. Settings at
 * their defaults, invalid or not applicable are left out, and numbers are clamped or rounded to
 * the forms the game takes. The parsed extra-environment text is appended last, so its pairs
 * override earlier ones for a reader that keeps the last value, as seen() does. launch_preview and
 * run_sh_command build on the same list to make a shell-style preview line and a /bin/sh command
 * run from the port folder.
 */
#include "session/launch_env.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Builds an install with fixed paths; devFlash stays empty unless given, and an empty devFlash
// gives no PS3_DEV_FLASH pair.
InstallInfo install_at(const std::string& dev_flash = "") {
    InstallInfo i;
    i.vfs = "/port/vfs";
    i.devFlash = dev_flash;
    i.runSh = "/port/vesperun1-lle/run.sh";
    return i;
}

// The value of the last pair with that name, as the game would see it.
std::optional<std::string> seen(const EnvPairs& env, std::string_view name) {
    // Each match overwrites value, so a repeated name resolves to its last occurrence; an absent
    // name gives nullopt.
    std::optional<std::string> value;
    for (const auto& [n, v] : env) {
        if (n == name)
            value = v;
    }
    return value;
}

} // namespace

TEST(LaunchEnv, DefaultsGiveOnlyTheFixedPairs) {
    const Settings s = default_settings();
    // The GPU light and SSAO pairs are given even under the defaults, with empty values.
    EXPECT_EQ(launch_env(s, install_at(), {}, "/data"), (EnvPairs{{"VESPERUN1_VFS", "/port/vfs"},
                                                         {"PS3_LANG", "pt"},
                                                         {"PS3RECOMP_ENG_GPU_LIGHT", ""},
                                                         {"PS3RECOMP_ENG_GPU_SSAO", ""},
                                                         {"PS3_VERBOSE", "0"}}));
    // A firmware folder adds PS3_DEV_FLASH right after the VFS pair; a map without a mouse section
    // adds only PS3_INPUT_MAP, placed after the GPU pairs.
    const EnvPairs with_firmware_and_map =
        launch_env(s, install_at("/fw"), {"/h/input.toml", false}, "/data");
    EXPECT_EQ(with_firmware_and_map, (EnvPairs{{"VESPERUN1_VFS", "/port/vfs"},
                                               {"PS3_DEV_FLASH", "/fw"},
                                               {"PS3_LANG", "pt"},
                                               {"PS3RECOMP_ENG_GPU_LIGHT", ""},
                                               {"PS3RECOMP_ENG_GPU_SSAO", ""},
                                               {"PS3_INPUT_MAP", "/h/input.toml"},
                                               {"PS3_VERBOSE", "0"}}));
}

TEST(LaunchEnv, EveryRowInOrder) {
    Settings s = default_settings();
    s.gameLang = "en-GB";
    // Free-text settings are trimmed before use, as the voice, LUT path, display and audio device
    // show.
    s.voiceLang = " japanese ";
    s.textLang = "british"; // the game language's own word: not given
    // Blank entries and entries with a comma are dropped, and the rest are trimmed and joined with
    // commas.
    s.patches = {" widescreen ", "", "a,b", "fps"};
    s.gammaOverride = true;
    // Out-of-range numbers are clamped before printing. Gamma 2.0 gives 1.20, aniso 32 gives 16,
    // sharpen 1.5 gives 1.00, vibrance -2 gives -1.00, contrast 0.3 rises to 0.50 and highlights 3
    // gives 1.00.
    s.gamma = 2.0f;
    s.aniso = 32;
    s.aa = "smaa";
    s.sharpen = 1.5f;
    s.vibrance = -2;
    s.contrast = 0.3f;
    s.vignette = 0.26f;
    // Grain and clarity of 0.004 give no pair at all, so values that small count as off.
    s.grain = 0.004f;
    s.lutPath = " /luts/a.cube ";
    // With a LUT path set, the preset and the strength are given too.
    s.lutPreset = "film";
    s.lutStrength = 0.5f;
    s.shadows = 0.1f;
    s.midtones = -0.2f;
    s.highlights = 3;
    s.clarity = 0.004f;
    // Mods are trimmed and repeats are dropped, keeping the first. Names starting with a dot or
    // holding a slash are left out, so this list gives "B,A". PS3_MODS_DIR is mods under the data
    // root.
    s.mods = {" B ", "A", "B", ".x", "c/d"};
    s.upscale = "metalfx";
    s.resScale = "1.625";
    s.mouseSens = 1.25f;
    s.mouseInvertY = true;
    // A deadzone of 500 is clamped to 120, and a rumble strength of 250 to 200.
    s.mouseDeadzone = 500;
    s.mouseCapture = false;
    s.windowMode = "borderless";
    s.windowSize = "+1280x720";
    s.gameIcon = true;
    s.display = " DP-1 ";
    s.vsync = false;
    s.audioVolume = 80;
    s.audioDevice = " Studio Speakers ";
    s.rumbleStrength = 250;
    s.buttonIcons = "xbox";
    s.showFps = true;
    // The "export" word and the quotes are stripped. These pairs come after PS3_VERBOSE, so
    // PS3_LANG appears twice.
    s.extraEnv = "export PS3_LANG=\"fr\"\nMY_FLAG=1";
    const EnvPairs expected = {
        {"VESPERUN1_VFS", "/port/vfs"},
        {"PS3_LANG", "en-GB"},
        {"PS3_VOICE_LANG", "japanese"},
        {"PS3_PATCHES", "widescreen,fps"},
        {"PS3RECOMP_ENG_GPU_LIGHT", ""},
        {"PS3RECOMP_ENG_GPU_SSAO", ""},
        {"PS3_DISPLAY_GAMMA", "1.20"},
        {"PS3_ANISO", "16"},
        {"PS3_AA", "smaa"},
        {"PS3_SHARPEN", "1.00"},
        {"PS3_VIBRANCE", "-1.00"},
        {"PS3_CONTRAST", "0.50"},
        {"PS3_VIGNETTE", "0.26"},
        {"PS3_LUT", "/luts/a.cube"},
        {"PS3_LUT_PRESET", "film"},
        {"PS3_LUT_STRENGTH", "0.50"},
        {"PS3_SHADOWS", "0.10"},
        {"PS3_MIDTONES", "-0.20"},
        {"PS3_HIGHLIGHTS", "1.00"},
        {"PS3_MODS_DIR", "/data/mods"},
        {"PS3_MODS", "B,A"},
        {"PS3_UPSCALE", "metalfx"},
        {"PS3_RES_SCALE", "1.75"},
        {"PS3_MOUSE_SENS", "1.25"},
        {"PS3_MOUSE_INVERT_Y", "1"},
        {"PS3_MOUSE_DEADZONE", "120"},
        {"PS3_MOUSE_CAPTURE", "0"},
        {"PS3_WINDOW_MODE", "borderless"},
        {"PS3_WINDOW_SIZE", "+1280x720"},
        {"PS3_WINDOW_ICON", "game"},
        {"PS3_DISPLAY", "DP-1"},
        {"PS3_VSYNC", "0"},
        {"PS3_AUDIO_VOLUME", "80"},
        {"PS3_AUDIO_DEVICE", "Studio Speakers"},
        {"PS3_RUMBLE_STRENGTH", "200"},
        {"PS3_BUTTON_ICONS", "xbox"},
        {"PS3RECOMP_METAL_FPS", "1"},
        {"PS3_VERBOSE", "0"},
        {"PS3_LANG", "fr"},
        {"MY_FLAG", "1"},
    };
    const EnvPairs env = launch_env(s, install_at(), {}, "/data");
    EXPECT_EQ(env, expected);
    // Reading the last value, as the game would, the extra text's "fr" wins over the en-GB
    // setting.
    EXPECT_EQ(seen(env, "PS3_LANG"), "fr");
}

TEST(LaunchEnv, MouseRules) {
    Settings s = default_settings();
    // An input map with a mouse section spells out every mouse pair, even at the default values.
    const InputEnv with_section{"/m/input.toml", true};
    const EnvPairs spelled_out = launch_env(s, install_at(), with_section, "/data");
    EXPECT_EQ(seen(spelled_out, "PS3_MOUSE"), "1");
    EXPECT_EQ(seen(spelled_out, "PS3_MOUSE_SENS"), "1.00");
    EXPECT_EQ(seen(spelled_out, "PS3_MOUSE_INVERT_Y"), "0");
    EXPECT_EQ(seen(spelled_out, "PS3_MOUSE_INVERT_X"), "0");
    EXPECT_EQ(seen(spelled_out, "PS3_MOUSE_DEADZONE"), "30");
    EXPECT_EQ(seen(spelled_out, "PS3_MOUSE_CAPTURE"), "1");
    s.mouse = false;
    s.mouseSens = 3;
    // With the mouse off, PS3_MOUSE=0 is still given, but the other mouse pairs are left out even
    // when they are set.
    const EnvPairs off = launch_env(s, install_at(), with_section, "/data");
    EXPECT_EQ(seen(off, "PS3_MOUSE"), "0");
    EXPECT_EQ(seen(off, "PS3_MOUSE_SENS"), std::nullopt);
}

TEST(LaunchEnv, SettingsThatGiveNothing) {
    struct Case {
        const char* what;
        std::function<void(Settings&)> change;
        const char* name;
    };
    // Each case starts from the defaults and changes one setting. Voice languages must be
    // lowercase, differ from the game's own and stay short. LUT strength needs a LUT path, and a
    // preset alone is not enough. Rumble strength goes when rumble is off.
    const std::vector<Case> cases = {
        {"voice is the game's own", [](Settings& s) { s.voiceLang = "brazilian"; },
         "PS3_VOICE_LANG"},
        {"voice with a capital", [](Settings& s) { s.voiceLang = "English"; }, "PS3_VOICE_LANG"},
        {"voice too long", [](Settings& s) { s.voiceLang = std::string(24, 'a'); },
         "PS3_VOICE_LANG"},
        {"contrast 0", [](Settings& s) { s.contrast = 0; }, "PS3_CONTRAST"},
        {"strength without a LUT",
         [](Settings& s) {
             s.lutStrength = 0.5f;
             s.lutPreset = "sepia";
         },
         "PS3_LUT_STRENGTH"},
        {"gamma without override", [](Settings& s) { s.gamma = 1.1f; }, "PS3_DISPLAY_GAMMA"},
        {"aniso 1", [](Settings& s) { s.aniso = 1; }, "PS3_ANISO"},
        {"aa other", [](Settings& s) { s.aa = "msaa"; }, "PS3_AA"},
        {"patches only bad",
         [](Settings& s) {
             s.patches = {" ", "a,b"};
         },
         "PS3_PATCHES"},
        {"rumble off",
         [](Settings& s) {
             s.rumble = false;
             s.rumbleStrength = 50;
         },
         "PS3_RUMBLE_STRENGTH"},
        {"volume 100", [](Settings& s) { s.audioVolume = 100; }, "PS3_AUDIO_VOLUME"},
        {"icons auto", [](Settings& s) { s.buttonIcons = "auto"; }, "PS3_BUTTON_ICONS"},
        {"mods all dropped",
         [](Settings& s) {
             s.mods = {".a", "b,c"};
         },
         "PS3_MODS"},
    };
    for (const auto& c : cases) {
        Settings s = default_settings();
        c.change(s);
        EXPECT_EQ(seen(launch_env(s, install_at(), {}, "/data"), c.name), std::nullopt) << c.what;
    }
}

TEST(LaunchEnv, NumberForms) {
    // Scales round to the nearest quarter, with a tie going up: 1.6 gives 1.5, 1.625 gives 1.75
    // and 1.1 gives 1. A result of 1, anything above 4, and text that is not a number give
    // nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> scales = {
        {"1.6", "1.5"},
        {"1.625", "1.75"},
        {"2", "2"},
        {" 3 ", "3"},
        {"4", "4"},
        {"1.1", "1"},
        {"1", std::nullopt},
        {"5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto& [text, value] : scales)
        EXPECT_EQ(res_scale_value(text), value) << text;
    // A size is two numbers joined by "x", each with an optional "+". Width is from 160 and height
    // from 90 up to 16384. Spaces, a third number and numbers too large to parse are refused.
    const std::vector<std::pair<std::string, bool>> sizes = {
        {"1280x720", true}, {"+1280x+720", true}, {"160x90", true},      {"16384x16384", true},
        {"100x720", false}, {"1280x80", false},   {"1280 x 720", false}, {"1280x720x1", false},
        {"1280", false},    {" 1280x720", false}, {"x720", false},       {"99999999999x720", false},
    };
    for (const auto& [text, valid] : sizes)
        EXPECT_EQ(valid_window_size(text), valid) << text;
    EXPECT_EQ(two_decimals(0.8f), "0.80");
    EXPECT_EQ(two_decimals(-0.25f), "-0.25");
}

TEST(LaunchEnv, InputMapAndPreview) {
    TempDir home;
    const fs::path data = data_root_of(home);
    // With no input.toml under the data root there is no map path.
    EXPECT_EQ(input_env(data).path, std::nullopt);
    const auto map = data / "input.toml";
    // Read with the input map parser: a section is named by its header alone.
    write_text(map, "[mouse.extra]\n# [mouse]\nx = '[mouse]'\n");
    EXPECT_EQ(input_env(data).path, map.string());
    // Neither [mouse.extra], a commented-out header nor a string value counts as a [mouse]
    // section.
    EXPECT_FALSE(input_env(data).mouse);
    write_text(map, "[pad]\ncross = \"K\"\n\xff\n");
    EXPECT_EQ(input_env(data).path, std::nullopt) << "a file that is not UTF-8 is unreadable";
    // Header matching ignores the spaces inside and around the brackets, letter case and a
    // trailing comment.
    write_text(map, "[pad]\ncross = \"K\"\n  [ Mouse ] # fast \nsens = 1\n");
    EXPECT_EQ(input_env(data).path, map.string());
    EXPECT_TRUE(input_env(data).mouse);

    Settings s = default_settings();
    s.installDir = (home / "nowhere").string();
    EXPECT_EQ(launch_preview(s, data).error(), (home / "nowhere").string() + ": no install.json");
    // The run_sh path holds a space, which the preview must quote.
    write_text(home / "inst/install.json", R"({"vfs": "/v", "run_sh": "/p/run me.sh"})");
    s.installDir = (home / "inst").string();
    s.audioDevice = "Studio Speakers";
    s.extraEnv = "PS3_LANG=en";
    // Values that need it are single-quoted, and empty values are written as ''. The quoted run.sh
    // path ends the line, and the extra text's PS3_LANG comes after all the generated pairs.
    EXPECT_EQ(*launch_preview(s, data),
              "VESPERUN1_VFS=/v PS3_LANG=pt PS3RECOMP_ENG_GPU_LIGHT='' PS3RECOMP_ENG_GPU_SSAO='' "
              "PS3_INPUT_MAP=" +
                  map.string() +
                  " PS3_MOUSE=1 PS3_MOUSE_SENS=1.00 PS3_MOUSE_INVERT_Y=0 PS3_MOUSE_INVERT_X=0 "
                  "PS3_MOUSE_DEADZONE=30 PS3_MOUSE_CAPTURE=1 PS3_AUDIO_DEVICE='Studio Speakers' "
                  "PS3_VERBOSE=0 "
                  "PS3_LANG=en '/p/run me.sh'");
}

TEST(LaunchEnv, RunShCommandGetsToolPathAndDropsHeadless) {
    // HEADLESS is set in the launcher's environment, and the command must list it for removal so
    // the game does not inherit it.
    ScopedEnv headless("HEADLESS", "1");
    InstallInfo install = install_at();
    install.portDir = "/port/vesperun1-lle";
    Settings s = default_settings();
    s.extraEnv = "PATH=/mine";
    const GameCommand game = run_sh_command(s, install, "/data");
    EXPECT_EQ(game.command.program, "/bin/sh");
    EXPECT_EQ(game.command.args, std::vector<std::string>{install.runSh});
    EXPECT_EQ(game.command.cwd, std::filesystem::path("/port/vesperun1-lle"));
    EXPECT_NE(std::find(game.command.env_remove.begin(), game.command.env_remove.end(), "HEADLESS"),
              game.command.env_remove.end());
    ASSERT_FALSE(game.command.env.empty());
    // PATH leads the command's environment and includes /usr/bin for the tools run.sh calls. The
    // extra text's PATH=/mine comes later and is the value that counts.
    EXPECT_EQ(game.command.env.front().first, "PATH");
    EXPECT_TRUE(game.command.env.front().second.find("/usr/bin") != std::string::npos);
    EXPECT_EQ(seen(game.command.env, "PATH"), "/mine");
    // The game's own pairs are kept apart in game.env.
    EXPECT_EQ(seen(game.env, "PS3_VERBOSE"), "0");
}
