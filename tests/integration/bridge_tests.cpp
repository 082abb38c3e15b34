// Black-box checks of the core through the loopback test bridge, with HOME at
// a temporary folder.
#include "support/support.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace testing_support;

namespace {

fs::path settings_file(const TempDir& home) {
    return home / ".local/share/vesperun1-recomp/launcher.json";
}

} // namespace

TEST(Bridge, SettingsDefaultsSaveAndStrictTypes) {
    TempDir home;
    Bridge bridge(home.path());
    const Json defaults = bridge.value("get_settings");
    ASSERT_EQ(defaults.size(), 51u);
    EXPECT_EQ(defaults["uiLang"], "pt-BR");
    EXPECT_EQ(defaults["installDir"],
              fs::canonical(fs::path(VESPERUN_SOURCE_DIR) / "port").string());
    EXPECT_FALSE(fs::exists(settings_file(home)));
    // Restore defaults starts from the same record, whatever the file holds.
    EXPECT_EQ(bridge.value("default_settings"), defaults);

    Json changed = defaults;
    changed["gamma"] = 0.1;
    changed["gamePaths"] = {"/games/a"};
    EXPECT_EQ(bridge.value("save_settings", {{"settings", changed}}), Json());
    const std::string first = read_text(settings_file(home));
    EXPECT_NE(first.find("\n  \"gamma\": 0.1,\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\n  \"contrast\": 1.0,\n"), std::string::npos);
    EXPECT_EQ(bridge.value("get_settings"), changed);
    EXPECT_EQ(bridge.value("save_settings", {{"settings", bridge.value("get_settings")}}), Json());
    EXPECT_EQ(read_text(settings_file(home)), first);
    EXPECT_EQ(bridge.value("default_settings"), defaults);

    write_text(settings_file(home), R"({"uiLang": "en"})");
    Json only_lang = defaults;
    only_lang["uiLang"] = "en";
    EXPECT_EQ(bridge.value("get_settings"), only_lang);
    for (const std::string broken :
         {R"({"uiLang": "en", "aniso": 2.5})", R"({"uiLang": "en", "mouseDeadzone": -1})"}) {
        write_text(settings_file(home), broken);
        EXPECT_EQ(bridge.value("get_settings"), defaults) << broken;
    }
}

TEST(Bridge, RefusalsChangeNothing) {
    TempDir home;
    Bridge bridge(home.path());
    EXPECT_EQ(bridge.error("Get_Settings"), "unknown command: Get_Settings");
    EXPECT_EQ(bridge.error("save_settings"),
              "invalid argument \"settings\" for command save_settings: missing");
    EXPECT_EQ(
        bridge.error("save_settings", {{"settings", {{"aniso", -1}}}}),
        "invalid argument \"settings\" for command save_settings: invalid value for \"aniso\": "
        "expected a whole number from 0 to 4294967295");
    EXPECT_EQ(bridge.error("open_url", {{"url", "http://rpcs3.net/"}}),
              "http://rpcs3.net/: not a link this app opens");
    EXPECT_FALSE(fs::exists(settings_file(home).parent_path()));
    EXPECT_EQ(bridge.status_with_token("wrong"), 403);
    EXPECT_EQ(bridge.status_with_token(""), 403);
}

TEST(Bridge, PlayRequestIsTakenOnce) {
    TempDir home;
    Bridge bridge(home.path(), {"--play", "--exit-with-game"});
    EXPECT_EQ(bridge.value("take_play_request"), true);
    EXPECT_EQ(bridge.value("take_play_request"), false);
    Bridge plain(home.path());
    EXPECT_EQ(plain.value("take_play_request"), false);
}

TEST(Bridge, ServesThePageWithItsTypeAndA404) {
    TempDir home;
    Bridge bridge(home.path());
    httplib::Client client("127.0.0.1", bridge.port());
    auto page = client.Get("/?token=" + bridge.token());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    auto missing = client.Get("/no-such-file.js?token=" + bridge.token());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    auto anonymous = client.Get("/");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 403);
}
