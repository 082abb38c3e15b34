// The Linux host asks xrandr and pactl for screens and audio outputs.
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
using Names = std::vector<std::string>;

// Each fake answers only the exact arguments the host should pass and exits 2 otherwise, so a
// wrong call shows up as an empty list.
TEST(Outputs, host_asks_the_system_programs_and_survives_their_failure) {
    TempDir dir;
    write_script(dir / "bin/xrandr", "[ \"$1\" = --listmonitors ] || exit 2\n"
                                     "echo 'Monitors: 1'\n"
                                     "echo ' 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1'");
    write_script(dir / "bin/pactl", "[ \"$*\" = '-f json list sinks' ] || exit 2\n"
                                    "echo '[{\"description\": \"Speakers\"}]'");
    ScopedEnv path("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
    const auto answer = run_table_command("list_outputs", Json::object());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, (Json{{"screens", {"eDP-1"}}, {"audioOutputs", {"Speakers"}}}));

    write_script(dir / "bin/xrandr", "exit 1");
    std::filesystem::remove(dir / "bin/pactl");
    // With xrandr failing, pactl removed and PATH holding only the fakes, list_outputs still
    // succeeds and gives both keys as empty arrays.
    ScopedEnv only_fakes("PATH", (dir / "bin").string());
    EXPECT_EQ(*run_table_command("list_outputs", Json::object()),
              (Json{{"screens", Json::array()}, {"audioOutputs", Json::array()}}));
}
