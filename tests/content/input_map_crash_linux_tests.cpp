// A save of the input map file killed part way: a child saves and dies by
// SIGKILL just before its N-th change to the file system, for every N until
// the save completes. After each kill the file must be the whole old one (or
// absent when there was none) or the whole new one.
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <optional>

using namespace testing_support;

namespace {

CrashRun save_killed_at(const fs::path& data_root, long limit) {
    return run_crash_child(VESPERUN_INPUT_MAP_CRASH_CHILD,
                           {std::to_string(limit), data_root.string()});
}

// Gives the number of kill points tried.
int kill_everywhere(const std::optional<std::string>& old_text) {
    TempDir temp;
    const fs::path root = temp / "data", file = root / "input.toml";
    const auto reset = [&] {
        fs::remove_all(root);
        if (old_text)
            write_text(file, *old_text);
    };
    reset();
    EXPECT_EQ(save_killed_at(root, -1).code, 0);
    const std::optional<std::string> new_text = text_if_present(file);
    EXPECT_NE(new_text, old_text);

    int kills = 0;
    for (long limit = 0;; ++limit) {
        reset();
        const CrashRun outcome = save_killed_at(root, limit);
        if (!outcome.killed) {
            EXPECT_EQ(outcome.code, 0) << "at " << limit;
            EXPECT_EQ(text_if_present(file), new_text) << "at " << limit;
            break;
        }
        ++kills;
        const auto now = text_if_present(file);
        EXPECT_TRUE(now == old_text || now == new_text)
            << "killed before change " << limit
            << ": the file is neither the old nor the new one:\n"
            << now.value_or("(absent)");
    }
    return kills;
}

} // namespace

TEST(InputMapCrash, EveryKillLeavesTheOldOrTheNewFile) {
    const int over_old = kill_everywhere(std::string("# mine\n[keyboard]\ncross = \"K\"\n"
                                                     "[mouse]\nsensitivity = 2 # fast\n"));
    const int without = kill_everywhere(std::nullopt);
    std::cout << "[ crash    ] " << over_old << " kill points over an old file, " << without
              << " without one\n";
    EXPECT_GE(over_old, 3) << "the kills must reach the write, the flush and the rename";
    EXPECT_GE(without, 4) << "and the folder's creation";
}
