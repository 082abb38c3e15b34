#pragma once
// Everything the user chooses in the launcher, and its JSON text.
#include "app/json.hpp"
#include "app/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Settings {
    std::string uiLang = "pt-BR";
    std::string installDir;
    std::string gameLang = "pt";
    std::string voiceLang;
    std::string textLang;
    std::vector<std::string> patches;
    bool gpuLight = false;
    bool gpuSsao = false;
    bool skipOcclusionVolumes = false;
    bool gammaOverride = false;
    float gamma = 1;
    uint32_t aniso = 0;
    std::string aa;
    float sharpen = 0;
    float vibrance = 0;
    float contrast = 1;
    float vignette = 0;
    float grain = 0;
    std::string lutPath;
    float lutStrength = 1;
    std::string lutPreset;
    float shadows = 0;
    float midtones = 0;
    float highlights = 0;
    float clarity = 0;
    std::vector<std::string> mods;
    std::string upscale;
    std::string resScale;
    std::string aspect;
    bool mouse = true;
    float mouseSens = 1;
    bool mouseInvertY = false;
    bool mouseInvertX = false;
    uint32_t mouseDeadzone = 30;
    bool mouseCapture = true;
    std::string windowMode = "windowed";
    std::string windowSize;
    bool gameIcon = false;
    std::string display;
    bool vsync = true;
    uint32_t audioVolume = 100;
    std::string audioDevice;
    bool rumble = true;
    uint32_t rumbleStrength = 100;
    std::string buttonIcons = "auto";
    bool showFps = false;
    std::string extraEnv;
    std::vector<std::string> gamePaths;
    std::string firmwarePath;
    uint32_t saveBackupsKeep = 10;
    bool autoUpdateCheck = true;

    bool operator==(const Settings&) const = default;
};

/// Calls visit(name, member) for every member, in the order the file is
/// written and the page receives them. Works on const and mutable records.
template <class S, class Visit> void for_each_setting(S& s, Visit&& visit) {
    visit("uiLang", s.uiLang);
    visit("installDir", s.installDir);
    visit("gameLang", s.gameLang);
    visit("voiceLang", s.voiceLang);
    visit("textLang", s.textLang);
    visit("patches", s.patches);
    visit("gpuLight", s.gpuLight);
    visit("gpuSsao", s.gpuSsao);
    visit("skipOcclusionVolumes", s.skipOcclusionVolumes);
    visit("gammaOverride", s.gammaOverride);
    visit("gamma", s.gamma);
    visit("aniso", s.aniso);
    visit("aa", s.aa);
    visit("sharpen", s.sharpen);
    visit("vibrance", s.vibrance);
    visit("contrast", s.contrast);
    visit("vignette", s.vignette);
    visit("grain", s.grain);
    visit("lutPath", s.lutPath);
    visit("lutStrength", s.lutStrength);
    visit("lutPreset", s.lutPreset);
    visit("shadows", s.shadows);
    visit("midtones", s.midtones);
    visit("highlights", s.highlights);
    visit("clarity", s.clarity);
    visit("mods", s.mods);
    visit("upscale", s.upscale);
    visit("resScale", s.resScale);
    visit("aspect", s.aspect);
    visit("mouse", s.mouse);
    visit("mouseSens", s.mouseSens);
    visit("mouseInvertY", s.mouseInvertY);
    visit("mouseInvertX", s.mouseInvertX);
    visit("mouseDeadzone", s.mouseDeadzone);
    visit("mouseCapture", s.mouseCapture);
    visit("windowMode", s.windowMode);
    visit("windowSize", s.windowSize);
    visit("gameIcon", s.gameIcon);
    visit("display", s.display);
    visit("vsync", s.vsync);
    visit("audioVolume", s.audioVolume);
    visit("audioDevice", s.audioDevice);
    visit("rumble", s.rumble);
    visit("rumbleStrength", s.rumbleStrength);
    visit("buttonIcons", s.buttonIcons);
    visit("showFps", s.showFps);
    visit("extraEnv", s.extraEnv);
    visit("gamePaths", s.gamePaths);
    visit("firmwarePath", s.firmwarePath);
    visit("saveBackupsKeep", s.saveBackupsKeep);
    visit("autoUpdateCheck", s.autoUpdateCheck);
}

/// The members' JSON names, in order.
std::vector<std::string_view> settings_names();

/// The defaults, with `installDir` = the default install folder.
Settings default_settings();

/// Reads a record from a JSON object: missing members default, unknown ones
/// are ignored, a member of the wrong type is an error.
Result<Settings> settings_from_json(const Json& object);
/// Parses settings text; also refuses a member given twice.
Result<Settings> parse_settings(std::string_view text);
/// The record as JSON, for the page.
Json settings_to_json(const Settings& settings);
/// The file's text: two-space indent, reals in their shortest 32-bit form.
std::string settings_text(const Settings& settings);
/// The shortest text that reads back as the same 32-bit value; whole numbers keep ".0".
std::string real_text(float value);
