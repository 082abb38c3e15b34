// The input map through the test bridge: what the Controls page saves is the
// file the stand-in game is told about, and a [mouse] section in it spells
// out every mouse variable of the launch.
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The "[env] NAME=VALUE" lines the stand-in game logged, in order.
std::vector<std::string> env_lines(const std::string& log) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = log.find("[env] ", at)) != std::string::npos) {
        const size_t end = log.find('\n', at);
        lines.push_back(log.substr(at + 6, end - at - 6));
        at = end;
    }
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::ranges::find(lines, line) != lines.end();
}

} // namespace

TEST(InputMapBridge, SavedMapReachesTheGameWithItsMouseRule) {
    TempDir home;
    prepare_stand_in(home.path());
    const fs::path root = data_root_of(home);
    const fs::path map = root / "input.toml";
    const fs::path log = root / "logs/game.log";
    Bridge bridge(home.path(), {}, {{"STANDIN_RUN_SECONDS", "0.2"}});

    const Json view = bridge.value("get_input_map");
    EXPECT_EQ(view["path"], map.string());
    EXPECT_EQ(view["exists"], false);
    const Json bindings = {
        {"keyboard", {{"circle", Json::array()}, {"cross", Json::array({"Space"})}}},
        {"mouseButtons", {{"r1", Json::array({"Left"})}}},
        {"controller", {{"cross", Json::array({"a"})}}}};
    EXPECT_EQ(bridge.value("save_input_map", {{"bindings", bindings}}), map.string());
    EXPECT_EQ(
        bridge.error("save_input_map",
                     {{"bindings", {{"keyboard", {{"cross", Json::array({"Left Shift"})}}}}}}),
        "\"Left Shift\": not an input name");
    EXPECT_EQ(bridge.value("get_input_map")["bindings"], bindings);

    // Without a [mouse] section only the mouse options off their defaults are given.
    bridge.value("play", {{"diagnostic", false}});
    ASSERT_EQ(bridge.wait_event("game-exit"), exited_event(0));
    std::string text = read_text(log);
    auto env = env_lines(text);
    EXPECT_TRUE(has(env, "PS3_INPUT_MAP=" + map.string())) << text;
    EXPECT_NE(text.find("[input] map " + map.string() + " (" + std::to_string(fs::file_size(map)) +
                        " bytes)"),
              std::string::npos)
        << text;
    EXPECT_FALSE(has(env, "PS3_MOUSE=1")) << text;
    EXPECT_FALSE(has(env, "PS3_MOUSE_SENS=1.00")) << text;

    // A hand-written [mouse] section survives the next save and spells every option out.
    write_text(map, read_text(map) + "\n[Mouse]\nsensitivity = 2 # fast\n");
    bridge.value("save_input_map", {{"bindings", bindings}});
    EXPECT_NE(read_text(map).find("[Mouse]\nsensitivity = 2 # fast\n"), std::string::npos);
    bridge.value("play", {{"diagnostic", false}});
    ASSERT_EQ(bridge.wait_event("game-exit"), exited_event(0));
    text = read_text(log);
    env = env_lines(text);
    for (const char* line :
         {"PS3_MOUSE=1", "PS3_MOUSE_SENS=1.00", "PS3_MOUSE_INVERT_Y=0", "PS3_MOUSE_INVERT_X=0",
          "PS3_MOUSE_DEADZONE=30", "PS3_MOUSE_CAPTURE=1"})
        EXPECT_TRUE(has(env, line)) << line << "\n" << text;
    EXPECT_TRUE(has(env, "PS3_INPUT_MAP=" + map.string())) << text;
}
