/*
 * Turns the launcher's settings into the ordered NAME=value pairs the port's start script gets,
 * and wraps them into a /bin/sh command or a one-line shell preview. launch_env does the core
 * work: most variables are added only when their setting differs from a default the code compares
 * against, numbers are clamped to fixed ranges, and the user's extra environment lines come last,
 * so they replace earlier pairs of the same name. run_sh_command and launch_preview both go
 * through input_env, launch_env and then game_window_icon. They differ in the icon work they ask
 * for and in whether the pairs become a command or text.
 */
#include "session/launch_env.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/decimal.hpp"
#include "content/input_map_file.hpp"
#include "content/languages.hpp"
#include "content/mods.hpp"
#include "desktop/app_icon.hpp"
#include "platform/folders.hpp"
#include "platform/tools.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Accepts only a trimmed value of 1 to 23 lowercase letters and underscores, so "English" or
// "pt-br" give nothing. A value equal to `word`, the word for the game language, also gives
// nothing, so no variable is added for it.
std::optional<std::string> language_override(std::string_view setting,
                                             std::optional<std::string_view> word) {
    const std::string_view v = trim(setting);
    if (v.empty() || v.size() > 23)
        return std::nullopt;
    if (!std::all_of(v.begin(), v.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
        return std::nullopt;
    if (word && v == *word)
        return std::nullopt;
    return std::string(v);
}

// Joins the trimmed patch names with commas, skipping empty names and names that hold a comma,
// since those would break the list. For example, {" a ", "", "b,c", "d"} gives "a,d", and a list
// with no usable name gives nullopt, so the variable is left out.
std::optional<std::string> patches_value(const std::vector<std::string>& patches) {
    std::string out;
    for (const auto& raw : patches) {
        const std::string_view p = trim(raw);
        if (p.empty() || p.find(',') != std::string_view::npos)
            continue;
        out += (out.empty() ? "" : ",") + std::string(p);
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// An unsigned decimal with an optional leading "+", nothing else.
std::optional<uint32_t> plain_unsigned(std::string_view text) {
    // std::from_chars takes no sign, so a single "+" is removed by hand. "-5", " 5", "12px" and
    // values above uint32_t's range all fail.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void add_mouse(EnvPairs& env, const Settings& s, bool m) {
    if (!s.mouse) {
        env.emplace_back("PS3_MOUSE", "0");
        return;
    }
    if (m)
        env.emplace_back("PS3_MOUSE", "1");
    if (m || std::fabs(s.mouseSens - 1.0f) > 0.001f)
        env.emplace_back("PS3_MOUSE_SENS", two_decimals(s.mouseSens));
    if (m || s.mouseInvertY)
        env.emplace_back("PS3_MOUSE_INVERT_Y", s.mouseInvertY ? "1" : "0");
    if (m || s.mouseInvertX)
        env.emplace_back("PS3_MOUSE_INVERT_X", s.mouseInvertX ? "1" : "0");
    if (m || s.mouseDeadzone != 30)
        env.emplace_back("PS3_MOUSE_DEADZONE",
                         std::to_string(std::min<uint32_t>(s.mouseDeadzone, 120)));
    if (m || !s.mouseCapture)
        env.emplace_back("PS3_MOUSE_CAPTURE", s.mouseCapture ? "1" : "0");
}

// An exact, case-sensitive match against the listed words.
bool one_of(std::string_view value, std::initializer_list<std::string_view> options) {
    return std::find(options.begin(), options.end(), value) != options.end();
}

} // namespace

// Rounds with "%.2f", so 1.2f gives "1.20". The 64-byte buffer holds any finite float in this
// form, since FLT_MAX has 39 integer digits.
std::string two_decimals(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
    return buf;
}

// Splits at the first lowercase 'x'. "1280x720" and "+1280x720" pass. "1280X720" has no 'x',
// "100x720" is below the 160 minimum width, and "1280x720x1" fails because "720x1" is not all
// digits.
bool valid_window_size(std::string_view size) {
    const size_t x = size.find('x');
    if (x == std::string_view::npos)
        return false;
    const auto width = plain_unsigned(size.substr(0, x));
    const auto height = plain_unsigned(size.substr(x + 1));
    return width && height && *width >= 160 && *width <= 16384 && *height >= 90 && *height <= 16384;
}

// Gives a scale only when it is above 1 and at most 4, rounded to quarter steps. For example,
// "1.3" times 4 is 5.2, which rounds to 5 and gives 1.25. "1" and "0.5" give nothing, so the
// variable is omitted.
std::optional<std::string> res_scale_value(std::string_view setting) {
    std::string_view text = trim(setting);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    const auto parsed = parse_decimal(text);
    if (!parsed)
        return std::nullopt;
    // The setting is a float: compare it as one.
    const float v = static_cast<float>(*parsed);
    // Written as a negated range so that a NaN result is rejected too.
    if (!(v > 1.0f && v <= 4.0f))
        return std::nullopt;
    return shortest_decimal(std::round(v * 4.0f) / 4.0f);
}

InputEnv input_env(const std::filesystem::path& data) {
    auto info = input_map_file::file_info(data);
    return {std::move(info.path), info.mouse};
}

// Pairs are pushed in a fixed order, and a later pair of the same name replaces an earlier one, so
// the extra environment lines appended at the end override every value set here.
EnvPairs launch_env(const Settings& s, const InstallInfo& install, const InputEnv& input,
                    const std::filesystem::path& data) {
    EnvPairs env;
    auto add = [&](std::string name, std::string value) {
        env.emplace_back(std::move(name), std::move(value));
    };
    // The VFS path is always set; the dev flash path only when the install names one.
    add("VESPERUN1_VFS", install.vfs);
    if (!install.devFlash.empty())
        add("PS3_DEV_FLASH", install.devFlash);
    add("PS3_LANG", s.gameLang);
    const auto word = language_word(s.gameLang);
    if (auto voice = language_override(s.voiceLang, word))
        add("PS3_VOICE_LANG", *voice);
    if (auto text = language_override(s.textLang, word))
        add("PS3_TEXT_LANG", *text);
    if (auto patches = patches_value(s.patches))
        add("PS3_PATCHES", *patches);
    add("PS3RECOMP_ENG_GPU_LIGHT", "");
    add("PS3RECOMP_ENG_GPU_SSAO", "");
    if (s.gammaOverride)
        add("PS3_DISPLAY_GAMMA", two_decimals(std::clamp(s.gamma, 0.8f, 1.2f)));
    if (s.aniso >= 2)
        add("PS3_ANISO", std::to_string(std::min<uint32_t>(s.aniso, 16)));
    if (s.aa == "fxaa" || s.aa == "smaa")
        add("PS3_AA", s.aa);
    if (s.sharpen >= 0.005f)
        add("PS3_SHARPEN", two_decimals(std::min(s.sharpen, 1.0f)));
    if (std::fabs(s.vibrance) >= 0.005f)
        add("PS3_VIBRANCE", two_decimals(std::clamp(s.vibrance, -1.0f, 1.0f)));
    // A contrast of zero or below, or one within 0.005 of 1.0, adds nothing.
    if (s.contrast > 0 && std::fabs(s.contrast - 1.0f) >= 0.005f)
        add("PS3_CONTRAST", two_decimals(std::clamp(s.contrast, 0.5f, 1.5f)));
    if (s.vignette >= 0.005f)
        add("PS3_VIGNETTE", two_decimals(std::min(s.vignette, 1.0f)));
    if (s.grain >= 0.005f)
        add("PS3_GRAIN", two_decimals(std::min(s.grain, 1.0f)));
    const std::string_view lut = trim(s.lutPath);
    if (!lut.empty())
        add("PS3_LUT", std::string(lut));
    const std::string_view preset = trim(s.lutPreset);
    const bool has_preset = one_of(preset, {"warm", "cool", "film", "vivid"});
    if (has_preset)
        add("PS3_LUT_PRESET", std::string(preset));
    // The strength only matters with a LUT file or a known preset. Values of 0.995 or more, which
    // would print as "1.00", are left out.
    if ((!lut.empty() || has_preset) && s.lutStrength < 0.995f)
        add("PS3_LUT_STRENGTH", two_decimals(std::clamp(s.lutStrength, 0.0f, 1.0f)));
    const std::array<std::pair<const char*, float>, 4> tones{{{"PS3_SHADOWS", s.shadows},
                                                              {"PS3_MIDTONES", s.midtones},
                                                              {"PS3_HIGHLIGHTS", s.highlights},
                                                              {"PS3_CLARITY", s.clarity}}};
    // A magnitude below 0.005 would print as "0.00", so that tone is omitted. Others are clamped,
    // so 1.7 gives "1.00".
    for (const auto& [name, value] : tones) {
        if (std::fabs(value) >= 0.005f)
            add(name, two_decimals(std::clamp(value, -1.0f, 1.0f)));
    }
    if (auto mods = env_list(s.mods)) {
        add("PS3_MODS_DIR", path_text(data / "mods"));
        add("PS3_MODS", *mods);
    }
    if (s.upscale == "metalfx")
        add("PS3_UPSCALE", "metalfx");
    if (auto scale = res_scale_value(s.resScale))
        add("PS3_RES_SCALE", *scale);
    if (input.path)
        add("PS3_INPUT_MAP", *input.path);
    add_mouse(env, s, input.mouse);
    if (s.windowMode == "fullscreen" || s.windowMode == "borderless")
        add("PS3_WINDOW_MODE", s.windowMode);
    if (valid_window_size(s.windowSize))
        add("PS3_WINDOW_SIZE", s.windowSize);
    if (s.gameIcon)
        add("PS3_WINDOW_ICON", "game");
    const std::string_view display = trim(s.display);
    if (!display.empty())
        add("PS3_DISPLAY", std::string(display));
    if (!s.vsync)
        add("PS3_VSYNC", "0");
    // Only volumes below 100 are passed on; 100 and above add nothing.
    if (s.audioVolume < 100)
        add("PS3_AUDIO_VOLUME", std::to_string(s.audioVolume));
    const std::string_view device = trim(s.audioDevice);
    if (!device.empty())
        add("PS3_AUDIO_DEVICE", std::string(device));
    // Rumble off gives only PS3_RUMBLE=0. Otherwise the strength is added when it is not 100,
    // capped at 200.
    if (s.rumble && s.rumbleStrength != 100)
        add("PS3_RUMBLE_STRENGTH", std::to_string(std::min<uint32_t>(s.rumbleStrength, 200)));
    if (!s.rumble)
        add("PS3_RUMBLE", "0");
    if (one_of(s.buttonIcons, {"xbox", "keyboard", "playstation"}))
        add("PS3_BUTTON_ICONS", s.buttonIcons);
    if (s.showFps)
        add("PS3RECOMP_METAL_FPS", "1");
    // Forced to "0" here, but an extra environment line that sets PS3_VERBOSE comes later and
    // replaces it.
    add("PS3_VERBOSE", "0");
    for (auto& pair : parse_extra_env(s.extraEnv))
        env.push_back(std::move(pair));
    return env;
}

// The command's environment starts with PATH from tool_path, then gets every launch pair.
// game_window_icon runs on game.env before the copy, so whatever it adds reaches the command too.
// HEADLESS and PS3RECOMP_METAL_HEADLESS are removed from what the command receives.
GameCommand run_sh_command(const Settings& s, const InstallInfo& install,
                           const std::filesystem::path& data) {
    GameCommand game;
    game.command = platform::Command("/bin/sh", {install.runSh});
    game.command.cwd = install.portDir;
    game.command.env_remove = {"HEADLESS", "PS3RECOMP_METAL_HEADLESS"};
    game.command.env = {{"PATH", platform::tool_path()}};
    game.env = launch_env(s, install, input_env(data), data);
    game_window_icon(s, game.env, IconWork::Compose, data);
    for (const auto& pair : game.env)
        game.command.env.push_back(pair);
    return game;
}

// Fails with resolve_install's message when no port is found in installDir. The icon work here is
// KnownOnly rather than Compose. The text is each pair as NAME=quoted value plus a space, then the
// quoted run.sh path; PATH and /bin/sh are not shown.
Result<std::string> launch_preview(const Settings& s, const std::filesystem::path& data) {
    const InstallInfo install = TRY(resolve_install(std::filesystem::path(s.installDir)));
    EnvPairs env = launch_env(s, install, input_env(data), data);
    game_window_icon(s, env, IconWork::KnownOnly, data);
    std::string out;
    for (const auto& [name, value] : env)
        out += name + "=" + shell_quote(value) + " ";
    return out + shell_quote(install.runSh);
}
